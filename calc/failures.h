// Failures raised by the calculation and by photo loading. Each carries the exact message the
// error box shows; nothing in the program turns them into return codes.
#pragma once

#include <exception>
#include <string>

namespace velmora {

// Base of every failure the program reports to the user.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : m_message(std::move(message)) {}
    const char *what() const noexcept override { return m_message.c_str(); }
    const std::string &message() const noexcept { return m_message; }

private:
    std::string m_message;
};

// A field text that is not a number: "\"abc\" is an invalid float".
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Arithmetic faults; their messages never vary.
class EDivByZero : public Exception {
public:
    EDivByZero() : Exception("Division by zero") {}
};

class EInvalidOp : public Exception {
public:
    EInvalidOp() : Exception("Invalid floating point operation") {}
};

class EOverflow : public Exception {
public:
    EOverflow() : Exception("Floating point overflow") {}
};

} // namespace velmora
