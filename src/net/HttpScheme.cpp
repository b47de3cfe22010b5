#include "net/HttpScheme.h"

#include "base/StrUtils.h"

bool StartsWithHttpScheme(std::string_view S)
{
    return S.starts_with("http://") || S.starts_with("https://");
}

bool IsHttpUrl(const std::string &S)
{
    return StartsWithHttpScheme(Trim(S));
}

bool HoldsHttpScheme(std::string_view S)
{
    return S.find("http://") != std::string_view::npos || S.find("https://") != std::string_view::npos;
}
