// Where aeroports-cherche's answers and messages go. Not the C++ streams: a
// process started for one answer sets up no locale and no standard stream
// objects, which cost a search more than its lookup does. The answers and
// messages are written to a ChercheStream with <<, as to an ostream: texts,
// single characters and integers (in decimal).
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

class ChercheStream {
public:
    ChercheStream() = default;
    ChercheStream(const ChercheStream&) = delete;
    ChercheStream& operator=(const ChercheStream&) = delete;
    virtual ~ChercheStream() = default;

    ChercheStream& operator<<(std::string_view text) {
        take(text);
        return *this;
    }
    ChercheStream& operator<<(const char* text) { return *this << std::string_view(text); }
    ChercheStream& operator<<(const std::string& text) { return *this << std::string_view(text); }
    template <typename C>
    requires std::same_as<C, char> ChercheStream& operator<<(C c) { return *this << std::string_view(&c, 1); }
    // Integers, but for the character types and bool (which an ostream would
    // print otherwise): those do not compile.
    template <std::integral N>
    requires(!std::same_as<N, char> && !std::same_as<N, signed char> && !std::same_as<N, unsigned char> &&
             !std::same_as<N, bool>) ChercheStream&
    operator<<(N n) {
        char digits[24];
        const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, n);
        return *this << std::string_view(digits, static_cast<size_t>(end.ptr - digits));
    }
    void put(char c) { *this << c; }
    void write(const char* bytes, size_t n) { take(std::string_view(bytes, n)); }

    // Hands on what is held. False once a write has failed.
    virtual bool flush() { return good_; }
    // False once a write has failed.
    explicit operator bool() const { return good_; }

protected:
    // One piece, as the << that gave it.
    virtual void take(std::string_view piece) = 0;
    bool good_ = true;
};

// A file descriptor: standard output or standard error. The bytes are held
// until flush, or until some 64 KiB are held (a long listing goes out in
// pieces of that size); each_piece: every piece written as it comes, as
// standard error is. The destructor flushes, also at exit().
class ChercheFdStream : public ChercheStream {
public:
    ChercheFdStream(int fd, bool each_piece) : fd_(fd), each_piece_(each_piece) {}
    ~ChercheFdStream() override { flush(); }
    bool flush() override;

protected:
    void take(std::string_view piece) override;

private:
    int fd_;
    bool each_piece_;
    std::string held_;
};

// A stream that drops what it is given (-q).
class ChercheNullStream : public ChercheStream {
protected:
    void take(std::string_view) override {}
};

// Onto a string (a document made whole before it is parsed again).
class ChercheStringStream : public ChercheStream {
public:
    const std::string& str() const { return text_; }

protected:
    void take(std::string_view piece) override { text_ += piece; }

private:
    std::string text_;
};

// Onto an ostream, each piece as it comes (the tests and benchmarks that
// run the commands in their own process).
class ChercheOstream : public ChercheStream {
public:
    explicit ChercheOstream(std::ostream& target) : target_(target) {}
    bool flush() override;

protected:
    void take(std::string_view piece) override;

private:
    std::ostream& target_;
};
