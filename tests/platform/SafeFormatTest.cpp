/*
 * Runs a printf-like formatter over a table of templates, one test per row. A specifier is
 * replaced only when an argument exists for it and converts to its type; otherwise it stays in the
 * result as written, and surplus arguments are ignored.
 */
#include "platform/SafeFormat.h"

#include <gtest/gtest.h>

struct FormatCase {
    const char *format;
    QVariantList args;
    const char *expected;
};

class SafeFormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SafeFormatTable, Fills)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(SafeFormat::format(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected));
}

// Positions count from 1: %2$@ takes the second argument, while %0$@ and %9$@ match none here.
// Text put in by an argument is not expanded again.
INSTANTIATE_TEST_SUITE_P(
    Table, SafeFormatTable,
    ::testing::Values(
        FormatCase{"every %@ weeks", {QStringLiteral("2")}, "every 2 weeks"},
        FormatCase{"%d of %ld", {3, 7}, "3 of 7"},
        FormatCase{"100%% done", {}, "100% done"},
        FormatCase{"%2$@ before %1$@", {QStringLiteral("a"), QStringLiteral("b")}, "b before a"},
        // Hostile: more specifiers than arguments and printf-only conversions.
        FormatCase{"%@ %@ %d %s %n", {QStringLiteral("x")}, "x %@ %d %s %n"},
        FormatCase{"%d", {QStringLiteral("not a number")}, "%d"},
        FormatCase{"%9$@ %0$@", {1}, "%9$@ %0$@"},
        FormatCase{"trailing %", {}, "trailing %"},
        FormatCase{"%lld and %lu", {5, 6}, "5 and 6"},
        FormatCase{"%@", {QStringLiteral("%d %n")}, "%d %n"},
        FormatCase{"surplus", {1, 2}, "surplus"}),
    [](const auto &info) { return "case" + std::to_string(info.index); });
