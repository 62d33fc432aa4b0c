/*
 * Runs phone numbers, mail addresses and web addresses, as someone might type them, through the
 * CardLinks builders and checks the links that come out. The first test walks one table: linkOf
 * picks the builder by the row's kind, and the encoded link is compared with the expected text, or
 * must be absent. The second test takes one mail link apart to show that the typed text stayed in
 * the path.
 */
#include "cards/CardLinks.h"

#include <gtest/gtest.h>

namespace
{
struct LinkCase {
    const char *kind;
    QString text;
    const char *expected; // nullptr: nothing opens
};

std::optional<QUrl> linkOf(const LinkCase &c)
{
    const std::string kind = c.kind;
    if (kind == "tel")
        return CardLinks::phone(c.text);
    if (kind == "mail")
        return CardLinks::mail(c.text);
    // Anything but "tel" and "mail" ends here, so a misspelt kind would quietly be tested as a web
    // address.
    return CardLinks::web(c.text);
}
} // namespace

TEST(CardLinksTest, BuildsSafeLinksFromTypedValues)
{
    const LinkCase cases[] = {
        {"tel", QStringLiteral("+49 (30) 1234-56"), "tel:+4930123456"},
        {"tel", QStringLiteral("  (030) 1234"), "tel:0301234"},
        {"tel", QStringLiteral("0049+30"), "tel:004930"},
        {"tel", QString::fromUtf8("\u0660\u0661\u0662"), "tel:012"},
        // An extension is never dialled as part of the number.
        {"tel", QStringLiteral("+49 30 1234567 ext. 12"), "tel:+49301234567;ext=12"},
        {"tel", QStringLiteral("+49 30 1234567 x12"), "tel:+49301234567;ext=12"},
        {"tel", QStringLiteral("+49 30 1234567x 12"), "tel:+49301234567;ext=12"},
        {"tel", QStringLiteral("+49 30 1234567;ext=12"), "tel:+49301234567;ext=12"},
        {"tel", QStringLiteral("+49 30 1234567, Extension: 12"), "tel:+49301234567;ext=12"},
        {"tel", QStringLiteral("030 1234567 #12"), "tel:0301234567;ext=12"},
        {"tel", QStringLiteral("ext. 12"), nullptr},
        {"tel", QStringLiteral("+"), nullptr},
        {"tel", QStringLiteral("call me"), nullptr},
        {"tel", QString(), nullptr},
        {"mail", QStringLiteral("a b@c.de"), "mailto:a%20b@c.de"},
        {"mail", QStringLiteral("anna@example.org"), "mailto:anna@example.org"},
        {"mail", QStringLiteral("a@b.c?cc=x@y&body=z"), "mailto:a@b.c%3Fcc%3Dx@y%26body%3Dz"},
        {"mail", QStringLiteral("a@b.c,x@y"), "mailto:a@b.c%2Cx@y"},
        {"mail", QStringLiteral("a@b.c#frag"), "mailto:a@b.c%23frag"},
        {"mail", QStringLiteral("mailto:x@y"), "mailto:x@y"},
        {"mail", QStringLiteral(" MAILTO: x@y"), "mailto:x@y"},
        {"mail", QStringLiteral("mailto:"), nullptr},
        {"mail", QString(), nullptr},
        {"web", QStringLiteral("https://ex.org/a%20b"), "https://ex.org/a%20b"},
        {"web", QStringLiteral("HTTP://ex.org"), "http://ex.org"},
        {"web", QStringLiteral("ex.org/q?u=http://x"), "http://ex.org/q?u=http://x"},
        {"web", QStringLiteral("ex.org"), "http://ex.org"},
        {"web", QStringLiteral("localhost:8080/x"), "http://localhost:8080/x"},
        {"web", QStringLiteral("javascript:alert(1)"), nullptr},
        {"web", QStringLiteral("file:///etc/passwd"), nullptr},
        {"web", QStringLiteral("mailto:a@b.c"), nullptr},
        {"web", QStringLiteral("http://"), nullptr},
        {"web", QString(), nullptr},
    };
    for (const LinkCase &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.text.toStdString());
        const std::optional<QUrl> url = linkOf(c);
        if (!c.expected) {
            EXPECT_FALSE(url) << url->toString().toStdString();
            // A null expected text must not reach the comparison below, which would build a string
            // from it.
            continue;
        }
        ASSERT_TRUE(url);
        // Compared in encoded form, since toString() would show %20 as a space and hide the
        // escaping.
        EXPECT_EQ(url->toEncoded().toStdString(), c.expected);
    }
}

TEST(CardLinksTest, AMailAddressWithQueryCharactersStaysOneRecipient)
{
    const auto url = CardLinks::mail(QStringLiteral("a@b.c?cc=x@y&body=z"));
    ASSERT_TRUE(url);
    EXPECT_FALSE(url->hasQuery());
    // path() decodes, so %3F reads as a question mark again and the whole typed text comes back.
    EXPECT_EQ(url->path(), QStringLiteral("a@b.c?cc=x@y&body=z"));
}
