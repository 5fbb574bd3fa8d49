// Whether a run printed anything: a stream buffer that passes every
// character on to another buffer (a failure of that one stays a failure)
// and remembers that it did.
#pragma once

#include <streambuf>

namespace vorlent {

class OutputSeen : public std::streambuf {
public:
    explicit OutputSeen(std::streambuf* target) : target_(target) {}
    bool Any() const { return any_; }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        any_ = true;
        return target_->sputc(traits_type::to_char_type(c));
    }
    std::streamsize xsputn(const char_type* s, std::streamsize count) override {
        if (count > 0) any_ = true;
        return target_->sputn(s, count);
    }
    int sync() override { return target_->pubsync(); }

private:
    std::streambuf* target_;
    bool any_ = false;
};

}  // namespace vorlent
