#pragma once
// The program's fixed server addresses, chosen by a selector.
#include <QString>

namespace wdx {

// Selector 1: the maker's home page (about box). Selector 3: the base address of the news server
// (online worker). Selectors 2, 4 and 5 are reserved and give the home page's address.
// Each address is "http://" + host name, without a trailing "/"; any other selector gives "http://".
//
// The hosts are placeholders ("www.example.com", "news.example.com") until real ones are chosen.
// They can be configured without rebuilding:
//   WDXREADER3_SERVER<n>  (for example WDXREADER3_SERVER3) replaces the address of selector n;
//   WDXREADER3_SERVER     replaces the address of every selector 1 to 5 that has no own variable.
// A configured value without a scheme gets "http://" in front; one trailing "/" is dropped.
QString GetServerAddress(int selector);

} // namespace wdx
