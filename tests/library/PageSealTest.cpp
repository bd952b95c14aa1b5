// Sealing what is kept about a book with a password: only the same password opens a sealed text; a
// changed, cut or foreign text opens to nothing; nothing of the plain text shows in the sealed one.
#include "library/PageSeal.h"

#include <gtest/gtest.h>

using namespace wdx;

TEST(PageSeal, OnlyTheSamePasswordOpensAndNothingPlainShows) {
    const std::string page = "\xBB\xFA\xC3\xDC/secret-beta.htm"; // GBK "机密" and a page address
    TPageSeal seal("pw");
    const std::string sealed = seal.Seal(page);
    ASSERT_TRUE(TPageSeal::IsSealed(sealed)) << sealed;
    EXPECT_EQ(sealed.find("secret"), std::string::npos);
    EXPECT_EQ(sealed.find("\xBB\xFA"), std::string::npos);
    // A fresh nonce each time: equal pages do not give equal texts.
    EXPECT_NE(seal.Seal(page), sealed);
    EXPECT_EQ(seal.Open(sealed), page);
    EXPECT_EQ(seal.Open(seal.Seal("")), "");

    // Another run with the same password opens it, and seals with the salt it met first.
    TPageSeal again("pw");
    EXPECT_EQ(again.Open(sealed), page);
    EXPECT_EQ(again.Seal(page).substr(0, 30), sealed.substr(0, 30)); // prefix and salt

    TPageSeal other("pw2");
    std::string changed = sealed;
    changed[changed.size() - 5] = changed[changed.size() - 5] == 'A' ? 'B' : 'A';
    const std::pair<std::string, TPageSeal*> refused[] = {
        {sealed, &other},                              // another password
        {changed, &again},                             // a changed byte
        {sealed.substr(0, sealed.size() - 4), &again}, // cut short
        {"wdxseal1:", &again},                         // nothing after the prefix
        {"wdxseal1:!!not base64!!", &again},
        {page, &again}, // a plain text is no sealed one
    };
    for (const auto& [text, by] : refused)
        EXPECT_EQ(by->Open(text), std::nullopt) << text;
}
