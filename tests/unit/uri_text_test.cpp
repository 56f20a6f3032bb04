// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/veluctl/uri_text.h"

#include <gtest/gtest.h>

TEST(UriText, WithoutAPasswordItIsAsItWas) {
    for (const char *uri :
         {"sqlite:/var/lib/velu/a:b@c.db", "postgresql:///velu?host=/run&user=velu",
          "postgresql://velu@host:5432/db", "postgresql://host:5432/db", "postgresql://", "", "nonsense"})
        EXPECT_EQ(UriWithoutPassword(uri), uri);
}

TEST(UriText, PasswordsAreHidden) {
    EXPECT_EQ(UriWithoutPassword("postgresql://velu:secret@host/db"), "postgresql://velu:***@host/db");
    EXPECT_EQ(UriWithoutPassword("postgresql://h/db?password=secret&port=1"),
              "postgresql://h/db?password=***&port=1");
    EXPECT_EQ(UriWithoutPassword("postgresql://h/db?port=1&sslpassword=secret"),
              "postgresql://h/db?port=1&sslpassword=***");
}

TEST(UriText, NorDoesAWrongUriShowOne) {
    for (const char *uri :
         {"postgresql://velu:sec@ret@host/db", "postgresql://velu:sec/ret@host/db",
          "postgresql://velu:sec?ret@host/db", "postgresql://velu:?x=1&secret@host/db",
          "postgresql://h/db?password=x@secret", "postgresql://h:1/db?password=secret@x",
          "postgresql://h/db?password=a:secret@c", "postgresql://h/db?pass%77ord=secret",
          "postgresql://h/db?PASSWORD=secret", "postgresql://h/db?password=secret=more",
          "postgresql:/velu:secret@host", "velu:secret@host", "host=localhost password=secret",
          "mysql://velu:secret@host/db", "postgresql://h/db?password=a&password=secret"}) {
        const std::string shown = UriWithoutPassword(uri);
        for (const char *part : {"sec", "ret"})
            EXPECT_EQ(shown.find(part), std::string::npos) << uri << " is shown as " << shown;
        EXPECT_NE(shown.find("***"), std::string::npos) << uri;
    }
}
