// Copies of small rules that have a home elsewhere: the check names each line but the ones
// marked as another rule.
bool a(const QString &t) { return t.startsWith(QStringLiteral("http://")) || t.startsWith(QStringLiteral("https://")); }
bool b(const std::string &u) { return u.rfind("https://", 0) == 0 || u.find("http://") != std::string::npos; }
bool c(const QString &v) { return v.contains(QLatin1String("http://"), CI) || v.contains(QLatin1String("https://"), CI); } // letter case blind: another rule
bool d(const std::string &f) { return QFileInfo(fromSjis(f)).isDir(); }
bool e(const std::string &f) { struct stat st; return ::stat(ToSystemPath(f).c_str(), &st) == 0 && S_ISREG(st.st_mode); }
char f(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
bool g(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
std::string h() { return Utf8ToAnsi("【") + sjisOf("】") + Utf8ToAnsi(std::string("x") + "y"); }
bool endsWith(const std::string &s, const std::string &e);
void i(std::string &out, unsigned char c)
{
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 15];
}
bool j(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool k(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool l(const std::string &s, std::size_t i) { return (s[i + 1] >= 'A' && s[i + 1] <= 'Z') || (s[i + 1] >= 'a' && s[i + 1] <= 'z'); }
bool m(char c) { return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); } // hex letters: another rule
char n(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
static const char o[] = "0123456789abcdef";
char p(unsigned v) { return "0123456789ABCDEF"[v & 15]; }
bool q(unsigned char c) { return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~'; }
bool r(char c) { return std::string_view("-._~!$&'()*+,;=:@").find(c) != std::string_view::npos; }
bool s(char c) { return isAsciiLetter(c) || c == '.' || c == '-' || c == '_'; } // a host name's bytes: another rule
bool t(char16_t c) { switch (c) { case u'~': case u'_': case u'.': case u'-': return true; default: return false; } }
// Letters, digits and "-._~" as they are: a comment that names the set is no copy.
