// Whether a text is, or holds, an HTTP address: rules of the text alone, kept apart from the
// fetching so that what only reads or converts text does not link the HTTP stack.
#pragma once
#include <string>
#include <string_view>

// True when S begins with "http://" or "https://" (letter case significant), nothing trimmed:
// a URL that starts at this point of a longer text.
bool StartsWithHttpScheme(std::string_view S);

// True when S, with bytes below 0x21 trimmed at both ends, begins with "http://" or "https://"
// (letter case significant).
bool IsHttpUrl(const std::string &S);

// True when S holds "http://" or "https://" anywhere (letter case significant): the test the
// pages' buttons put to a URL box, which may hold a label or blanks before the address, where
// IsHttpUrl asks that the text be an address.
bool HoldsHttpScheme(std::string_view S);
