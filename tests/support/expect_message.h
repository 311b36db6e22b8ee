#pragma once
// EXPECT_THROW_MSG(statement, ErrorType, message): the statement raises ErrorType (or a class
// derived from it) and the error's Message() is exactly message.

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <string_view>

namespace meshmill::test {

template <class Error, class Operation>
::testing::AssertionResult RaisesMessage(Operation&& operation, std::string_view expected) {
    try {
        operation();
    } catch (const Error& error) {
        if (error.Message() == expected) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "message \"" << error.Message() << "\", expected \"" << expected
                                             << "\"";
    } catch (const std::exception& error) {
        return ::testing::AssertionFailure() << "another error: " << error.what();
    }
    return ::testing::AssertionFailure() << "no error, expected \"" << expected << "\"";
}

}  // namespace meshmill::test

#define EXPECT_THROW_MSG(statement, ErrorType, message) \
    EXPECT_TRUE(::meshmill::test::RaisesMessage<ErrorType>([&] { statement; }, (message)))
