// The program's title follows the executable's name: on the taskbar entry
// and on every error box, while the main window keeps its own caption.
#include <gtest/gtest.h>

#include "platform/gui/program_title.h"
#include "platform/utf16.h"
#include "tests/gui/support/user_input.h"
#include "tests/gui/support/vorlent_program.h"
#include "tests/gui/support/wait.h"
#include "tests/support/temp_folder.h"

namespace vorlent::test {
namespace {

TEST(ProgramTitle, IsTheFileNameUpToItsFirstDotWithTheRestInLowerCase) {
    const struct {
        const wchar_t* path;
        const wchar_t* title;
    } cases[] = {
        {L"C:\\Programme\\Vorlent.exe", L"Vorlent"},
        {L"Z:\\tmp\\TOOL.EXE", L"Tool"},
        {L"c:\\x\\vorlent.exe", L"vorlent"},  // the first character keeps its case
        {L"C:\\a.b\\MY.TOOL.EXE", L"My"},     // dots in folders do not count
        {L"C:\\ÄRGER.EXE", L"Ärger"},
        {L"C:\\BIN\\NONAME", L"Noname"},
    };
    for (const auto& c : cases) EXPECT_EQ(gui::ProgramTitleFromPath(c.path), c.title) << Utf8FromUtf16(c.path);
}

TEST(ProgramTitle, ARenamedCopyCarriesItsNewNameOnTaskbarAndErrorBox) {
    TempFolder folder;
    const std::wstring copy = Utf16FromUtf8(folder.File("TOOL.EXE"));
    ASSERT_TRUE(CopyFileW(VorlentExecutable().c_str(), copy.c_str(), FALSE));
    {
        VorlentProgram tool(copy);
        EXPECT_EQ(WindowText(tool.ApplicationWindow()), L"Tool");
        EXPECT_EQ(WindowText(tool.MainWindow()), L"Vorlent");

        tool.BringToFront();
        PressKey(VK_SPACE);
        ASSERT_NE(tool.WaitForOpenDialog(), nullptr);
        TypeText(Utf16FromUtf8(folder.File("fehlt.bmp")));
        PressKey(VK_RETURN);
        HWND box = tool.WaitForMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(WindowText(box), L"Tool");
        EXPECT_EQ(WindowText(GetDlgItem(box, 0xffff)), L"Datei nicht gefunden.");
        PressKey(VK_RETURN);
        EXPECT_TRUE(tool.WaitForNoDialog());
    }
}

}  // namespace
}  // namespace vorlent::test
