#include "net/HttpScheme.h"

#include "base/StrUtils.h"

bool IsHttpUrl(const std::string &S)
{
    const std::string t = Trim(S);
    return t.compare(0, 7, "http://") == 0 || t.compare(0, 8, "https://") == 0;
}

bool HoldsHttpScheme(std::string_view S)
{
    return S.find("http://") != std::string_view::npos || S.find("https://") != std::string_view::npos;
}
