// Conversions started from the window: the dialog, the output it leads to,
// cancelling, the remembered path, and the error box for each kind of
// failure, after which the window must work as before.
#include <gtest/gtest.h>

#include <functional>

#include "platform/utf16.h"
#include "tests/gui/support/output_file.h"
#include "tests/gui/support/user_input.h"
#include "tests/gui/support/vorlent_program.h"
#include "tests/gui/support/wait.h"
#include "tests/support/temp_folder.h"

namespace vorlent::test {
namespace {

constexpr PixelTriple kRed{0x00, 0x00, 0xFF};
constexpr PixelTriple kBlue{0xFF, 0x00, 0x00};

// 3 x 2 pixels, so rows carry padding, in four colours.
Bytes GoodBitmap() {
    return BuildBitmap(3, 2, {kRed, kBlue, kGreen, kBlack, kRed, DistinctColour(7)});
}

class ConversionFromTheWindow : public ::testing::Test {
protected:
    void SetUp() override { RemoveOutputAndFolder(); }
    void TearDown() override { RemoveOutputAndFolder(); }

    // Starts a conversion with the keyboard and returns its dialog.
    HWND OpenDialogWithSpace() {
        vorlent_.BringToFront();
        PressKey(VK_SPACE);
        return vorlent_.WaitForOpenDialog();
    }

    // Types a path into the dialog's name box, confirms it, and waits
    // until the conversion has ended.
    void Choose(const std::string& path) {
        TypeText(Utf16FromUtf8(path));
        PressKey(VK_RETURN);
        WaitUntil([this] { return vorlent_.OpenDialog() == nullptr; });
        vorlent_.WaitUntilIdle();
    }

    void ConvertAndExpectSuccess(const std::string& path, const Bytes& bitmap) {
        ASSERT_NE(OpenDialogWithSpace(), nullptr);
        Choose(path);
        EXPECT_EQ(vorlent_.MessageBox(), nullptr)
            << Utf8FromUtf16(WindowText(GetDlgItem(vorlent_.MessageBox(), 0xffff)));
        ASSERT_TRUE(FileExists(kOutputPath));
        EXPECT_EQ(ReadWholeFile(kOutputPath), CoreOutputFor(bitmap));
    }

    TempFolder folder_;
    VorlentProgram vorlent_;
};

TEST_F(ConversionFromTheWindow, AClickConvertsTheChosenBitmapIntoTheFixedOutput) {
    const Bytes bitmap = GoodBitmap();
    const std::string source = folder_.Write("grün.bmp", bitmap);
    ASSERT_FALSE(FileExists(kOutputFolder));

    vorlent_.BringToFront();
    ClickAt(CentreOf(WindowRect(vorlent_.Button())));
    HWND dialog = vorlent_.WaitForOpenDialog();
    ASSERT_NE(dialog, nullptr);

    // Centred across and a third of the way down the main window's monitor,
    // modal to every window of the program.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(vorlent_.MainWindow(), MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT placed = WindowRect(dialog);
    const RECT& screen = monitor.rcMonitor;
    EXPECT_EQ(placed.left, screen.left + (screen.right - screen.left - (placed.right - placed.left)) / 2);
    EXPECT_EQ(placed.top, screen.top + (screen.bottom - screen.top - (placed.bottom - placed.top)) / 3);
    EXPECT_FALSE(IsWindowEnabled(vorlent_.MainWindow()));
    EXPECT_FALSE(IsWindowEnabled(vorlent_.ApplicationWindow()));
    EXPECT_EQ(WindowText(NameBoxOf(dialog)), L"") << "nothing chosen before";

    Choose(source);
    EXPECT_EQ(vorlent_.MessageBox(), nullptr);
    ASSERT_TRUE(FileExists(kOutputPath));
    EXPECT_EQ(ReadWholeFile(kOutputPath), CoreOutputFor(bitmap));
    EXPECT_TRUE(IsWindowEnabled(vorlent_.MainWindow()));
    EXPECT_EQ(vorlent_.Focus(), vorlent_.Button());
}

TEST_F(ConversionFromTheWindow, CancellingTheDialogChangesNothing) {
    ASSERT_NE(OpenDialogWithSpace(), nullptr);
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(vorlent_.WaitForNoDialog());
    vorlent_.WaitUntilIdle();
    EXPECT_FALSE(FileExists(kOutputFolder)) << "no folder is made for a cancelled conversion";

    // An older output stays as it was.
    CreateDirectoryW(Utf16FromUtf8(kOutputFolderParent).c_str(), nullptr);
    CreateDirectoryW(Utf16FromUtf8(kOutputFolder).c_str(), nullptr);
    const Bytes older{'o', 'l', 'd'};
    {
        TempFolder scratch;
        ASSERT_TRUE(
            CopyFileW(Utf16FromUtf8(scratch.Write("older", older)).c_str(), Utf16FromUtf8(kOutputPath).c_str(), FALSE));
    }
    ASSERT_NE(OpenDialogWithSpace(), nullptr);
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(vorlent_.WaitForNoDialog());
    vorlent_.WaitUntilIdle();
    EXPECT_EQ(ReadWholeFile(kOutputPath), older);
    EXPECT_TRUE(IsWindowEnabled(vorlent_.MainWindow()));
}

TEST_F(ConversionFromTheWindow, TheNextDialogOffersThePathChosenLast) {
    const Bytes bitmap = GoodBitmap();
    const std::string source = folder_.Write("erstes.bmp", bitmap);
    ConvertAndExpectSuccess(source, bitmap);
    RemoveOutputAndFolder();

    HWND dialog = OpenDialogWithSpace();
    ASSERT_NE(dialog, nullptr);
    // The dialog splits the remembered path: it shows the folder and offers
    // the name in it.
    EXPECT_EQ(WindowText(FolderBoxOf(dialog)), folder_.Path().filename().wstring());
    EXPECT_EQ(WindowText(NameBoxOf(dialog)), L"erstes.bmp");
    // Confirming what is offered converts the same file again.
    PressKey(VK_RETURN);
    WaitUntil([this] { return vorlent_.OpenDialog() == nullptr; });
    vorlent_.WaitUntilIdle();
    EXPECT_EQ(vorlent_.MessageBox(), nullptr);
    ASSERT_TRUE(FileExists(kOutputPath));
    EXPECT_EQ(ReadWholeFile(kOutputPath), CoreOutputFor(bitmap));
}

// One failure: what to set up, which path to choose, what the box must say,
// and how to put things right again.
struct Fault {
    const char* name;
    std::function<std::string(const TempFolder& folder)> prepare;  // returns the path to choose
    const wchar_t* message;
    std::function<void()> repair;
};

HANDLE heldOutput = INVALID_HANDLE_VALUE;

const Fault kFaults[] = {
    {"MissingFile", [](const TempFolder& folder) { return folder.File("fehlt.bmp"); }, L"Datei nicht gefunden.", [] {}},
    {"EightBitBitmap",
     [](const TempFolder& folder) {
         Bytes bitmap = GoodBitmap();
         Put16(bitmap, 28, 8);
         return folder.Write("acht.bmp", bitmap);
     },
     L"Keine unkomprimierte 24-Bit-Bitmap.", [] {}},
    {"CutShort",
     [](const TempFolder& folder) {
         Bytes bitmap = GoodBitmap();
         bitmap.resize(bitmap.size() - 5);
         return folder.Write("kurz.bmp", bitmap);
     },
     L"Versuch hinter dem Dateiende zu lesen.", [] {}},
    {"OutputHeldByAnotherProgram",
     [](const TempFolder& folder) {
         CreateDirectoryW(Utf16FromUtf8(kOutputFolderParent).c_str(), nullptr);
         CreateDirectoryW(Utf16FromUtf8(kOutputFolder).c_str(), nullptr);
         heldOutput = CreateFileW(Utf16FromUtf8(kOutputPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
         return folder.Write("gut.bmp", GoodBitmap());
     },
     L"E/A-Fehler 32.",
     [] {
         CloseHandle(heldOutput);
         heldOutput = INVALID_HANDLE_VALUE;
     }},
    {"FileWhereTheOutputFolderBelongs",
     [](const TempFolder& folder) {
         // Only our own, emptied folder may make way for the file.
         RemoveDirectoryW(Utf16FromUtf8(kOutputFolderParent).c_str());
         HANDLE file = CreateFileW(Utf16FromUtf8(kOutputFolderParent).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
         CloseHandle(file);
         return folder.Write("gut.bmp", GoodBitmap());
     },
     L"Ungültiger Dateiname.", [] { DeleteFileW(Utf16FromUtf8(kOutputFolderParent).c_str()); }},
};

class FaultsInTheWindow : public ConversionFromTheWindow, public ::testing::WithParamInterface<Fault> {};

TEST_P(FaultsInTheWindow, ShowTheirMessageAndTheWindowWorksAgain) {
    const Fault& fault = GetParam();
    const std::string path = fault.prepare(folder_);
    ASSERT_NE(OpenDialogWithSpace(), nullptr);
    Choose(path);

    HWND box = vorlent_.WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(GetDlgItem(box, 0xffff)), fault.message);
    EXPECT_EQ(WindowText(box), L"Vorlent");
    EXPECT_EQ(GetWindow(box, GW_OWNER), vorlent_.ApplicationWindow());
    EXPECT_FALSE(IsWindowEnabled(vorlent_.MainWindow())) << "the box is modal to the whole program";
    // One button only, OK.
    EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
    EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr);
    PressKey(VK_RETURN);
    ASSERT_TRUE(vorlent_.WaitForNoDialog());
    vorlent_.WaitUntilIdle();
    EXPECT_TRUE(IsWindowEnabled(vorlent_.MainWindow()));
    EXPECT_EQ(vorlent_.Focus(), vorlent_.Button());

    fault.repair();
    const Bytes bitmap = GoodBitmap();
    ConvertAndExpectSuccess(folder_.Write("danach.bmp", bitmap), bitmap);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultsInTheWindow, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& param) { return param.param.name; });

}  // namespace
}  // namespace vorlent::test
