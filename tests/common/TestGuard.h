#pragma once

// An exception that leaves a Qt Test function aborts the whole executable (Qt
// Test rethrows it), so one office that dies takes every later test with it.
// Test functions that may throw are written as function-try-blocks ending in
// CF_TEST_GUARD, which turns the exception into a failure of that one test with
// the error's text:
//
//   void opensDocument()
//   CF_TRY {
//       ...
//   }
//   CF_TEST_GUARD
//
// moc cannot parse a function-try-block in a class body, so it sees neither.
#include <QTest>

#include <exception>
#include <string>

namespace cf::test::detail {
inline void failOnException(const char *what, const char *file, int line)
{
    const std::string text = std::string("exception left the test: ") + (what ? what : "unknown");
    QTest::qFail(text.c_str(), file, line);
}
} // namespace cf::test::detail

#ifdef Q_MOC_RUN
#define CF_TRY
#define CF_TEST_GUARD
#else
#define CF_TRY try
#define CF_TEST_GUARD                                                                                                  \
    catch (const std::exception &e)                                                                                    \
    {                                                                                                                  \
        cf::test::detail::failOnException(e.what(), __FILE__, __LINE__);                                               \
    }                                                                                                                  \
    catch (...)                                                                                                        \
    {                                                                                                                  \
        cf::test::detail::failOnException(nullptr, __FILE__, __LINE__);                                               \
    }
#endif
