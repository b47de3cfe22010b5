// The languages every request of the program asks pages in: Japanese, then English, whatever
// the desktop's locale. The browser engine and the program's own fetches share it.
#pragma once

// As a list, the way the browser engine takes it (it adds the weights itself).
inline constexpr const char *kAcceptLanguages = "ja,en";
// As the header the program's own fetches send.
inline constexpr const char *kAcceptLanguageHeader = "Accept-Language: ja,en;q=0.9";
