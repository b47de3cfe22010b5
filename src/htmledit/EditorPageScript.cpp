#include "htmledit/EditorPageScript.h"
#include "encoding/HexDigits.h"
#include "platform/PageScript.h"

#include <algorithm>
#include <cstring>

QString editorPageScript(const QString &Token)
{
    // The base script is a function of the token; the editing rules extend what it leaves.
    return platform::PageScript(QStringLiteral(":/htmledit/scripts/EditorPage.js")) + QLatin1Char('(') +
           JsStringLiteral(Token) + QStringLiteral(");\n") +
           platform::PageScript(QStringLiteral(":/htmledit/scripts/EditingPage.js"));
}

QString JsStringLiteral(const QString &Text)
{
    const qsizetype n = Text.size();
    const char16_t *in = reinterpret_cast<const char16_t *>(Text.constData());
    // Nearly every character stands as it is: room for the text, its quotes and a few escapes,
    // grown only for a text full of them.
    QString out(n + n / 16 + 8, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    qsizetype used = 0;
    auto room = [&](qsizetype k) {
        if (used + k <= out.size()) return;
        out.resize(std::max(used + k, out.size() * 2));
        o = reinterpret_cast<char16_t *>(out.data());
    };
    auto escape = [&](char16_t c) {
        room(6);
        char16_t *d = o + used;
        d[0] = u'\\';
        switch (c) {
        case u'\b': d[1] = u'b'; used += 2; return;
        case u'\t': d[1] = u't'; used += 2; return;
        case u'\n': d[1] = u'n'; used += 2; return;
        case u'\f': d[1] = u'f'; used += 2; return;
        case u'\r': d[1] = u'r'; used += 2; return;
        case u'"': d[1] = u'"'; used += 2; return;
        case u'\\': d[1] = u'\\'; used += 2; return;
        default: break;
        }
        d[1] = u'u';
        d[2] = hexDigitLower(c >> 12);
        d[3] = hexDigitLower(c >> 8);
        d[4] = hexDigitLower(c >> 4);
        d[5] = hexDigitLower(c);
        used += 6;
    };
    room(1);
    o[used++] = u'"';
    for (qsizetype i = 0; i < n;) {
        // A run of characters that need nothing, copied at once.
        qsizetype j = i;
        while (j < n) {
            const char16_t c = in[j];
            if (c < 0x20 || c == u'"' || c == u'\\' || (c >= 0xD800 && c <= 0xDFFF)) break;
            ++j;
        }
        if (j > i) {
            room(j - i);
            std::memcpy(o + used, in + i, size_t(j - i) * sizeof(char16_t));
            used += j - i;
            i = j;
            if (i == n) break;
        }
        const char16_t c = in[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            room(2);
            o[used++] = c;
            o[used++] = in[i + 1];
            i += 2;
            continue;
        }
        escape(c);
        ++i;
    }
    room(1);
    o[used++] = u'"';
    out.truncate(used);
    return out;
}
