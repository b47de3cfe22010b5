#!/usr/bin/env bash
# A small rule used in more than one place has one home; written again inline it drifts from
# the home (a copy that trims or not, that knows one scheme or two). This check fails on each
# line of src/ that spells such a rule outside its home.
# Usage: rule_homes.sh [SOURCE_ROOT]   (default: the repository holding this script)
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
fail=0

# rule HOME WHAT PATTERN [PASS]: every line of src/ outside HOME that matches the Perl
# PATTERN (and not PASS, a spelling of a different rule that looks alike) is a copy.
rule() {
    local home=$1 what=$2 pattern=$3 pass=${4-} hit file rest line
    while IFS= read -r hit; do
        file=${hit%%:*} rest=${hit#*:}
        file=${file#"$root"/}
        [[ $file == "$home" ]] && continue
        line=${rest#*:}
        [[ -n $pass ]] && grep -qP -- "$pass" <<<"$line" && continue
        echo "$file:${rest%%:*}: $what is spelled here; its home is $home"
        fail=1
    done < <(grep -rnHP --include='*.cpp' --include='*.h' -- "$pattern" "$root/src" | sort -t: -k1,1 -k2,2n)
}

# Both schemes tested in one expression; a letter-case-blind test is another rule.
rule src/net/HttpScheme.cpp 'an http(s) address test (IsHttpUrl, HoldsHttpScheme)' \
    '\b(startsWith|contains|rfind|compare|find|bytesContain)\(.*"https?://".*"https?://"' \
    'CaseInsensitive|, CI\)|NoCase|PosText|sjisContains|\w+ = \w+\.find\('
# A stat, QFileInfo or std::filesystem test of a Shift_JIS path for a folder or a file, when
# nothing but the kind is wanted of it.
rule src/base/FileUtils.cpp 'a folder or file test (FolderExists, FileExists)' \
    'QFileInfo\((fromSjis|pathFromSjis|QString::fromUtf8\(ToSystemPath)\(.*\)\)\.(isDir|isFile|exists)\(\)|is_(regular_file|directory)\([^;]*ToSystemPath|stat\(ToSystemPath\([^;]*S_IS(REG|DIR)\(st\.st_mode\)\)?\s*(;|\)\s*\{)'
rule src/encoding/SjisBytes.h 'ASCII lower-casing (asciiLower, asciiLowerBytes)' \
    "'A' && \\w+ <= 'Z'.*(\\+ 32\\b|- 'A' \\+ 'a'|\\+ \\('a' - 'A'\\)|\\| 0x20)"
rule src/encoding/SjisBytes.h 'HTML whitespace (isHtmlSpace)' \
    "== ' ' \\|\\| \\w+ == '\\\\t'.*== '\\\\f'"
rule src/encoding/JCodeUtf8.cpp 'a UTF-8 literal made Shift_JIS (sj)' \
    'Utf8ToAnsi\("(?:[^"\\]|\\.)*"\)|\bsjisOf\s*\('
# A test for a letter of either case, bytes or UTF-16 units alike; one case alone, or part of
# the alphabet (a hex digit's letters), is another rule.
rule src/encoding/SjisBytes.h 'an ASCII letter test (isAsciiLetter)' \
    "u?'a' && [^&|;?]{1,40}? <= u?'z'.*u?'A' && [^&|;?]{1,40}? <= u?'Z'|u?'A' && [^&|;?]{1,40}? <= u?'Z'.*u?'a' && [^&|;?]{1,40}? <= u?'z'"
rule src/encoding/SjisBytes.h 'ASCII upper-casing (asciiUpper)' \
    "'a' && \\w+ <= 'z'.*(- 32\\b|- 'a' \\+ 'A'|- \\('a' - 'A'\\)|& ~0x20|& 0xDF)"
rule src/encoding/HexDigits.h 'a table of hex digits to write (hexDigit, hexDigitLower)' \
    '0123456789(ABCDEF|abcdef)'
# Private helpers under a name of their own: one that does what a home does is that home;
# one that does something else says what in its name.
rule src/encoding/SjisBytes.h 'a private byte test (bytesContain, std::string::ends_with, isHtmlSpace)' \
    '^\s*(static\s+)?(inline\s+)?bool\s+(has|contains|containsText|endsWith|isBlank|needsQuotes)\s*\('
# The bytes a URL carries unescaped (RFC 3986's unreserved set), tested one by one or as a list
# of "-._~" (a wider list holding them too: the home and then the rest); a set without "~" is
# another rule. A comment that names the set is none.
rule src/encoding/HexDigits.h 'a URL-unreserved byte test (isUrlUnreserved)' \
    "^(?=.*(?:[=!]= *|case +)u?'-')(?=.*(?:[=!]= *|case +)u?'\\.')(?=.*(?:[=!]= *|case +)u?'_')(?=.*(?:[=!]= *|case +)u?'~')|\"(?=[^\"]*-)(?=[^\"]*\\.)(?=[^\"]*_)(?=[^\"]*~)[^\"]*\"" \
    '^\s*//'

# A byte percent-escaped by hand: "%" appended, then a table's digit for each half of the byte.
while IFS= read -r hit; do
    [[ ${hit%%:*} == src/encoding/HexDigits.h ]] && continue
    echo "$hit: a percent-escape (appendPercentEscape) is spelled here; its home is src/encoding/HexDigits.h"
    fail=1
done < <(cd "$root" && find src \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
         xargs -0 awk 'FNR == 1 { pct = -9 } /\+= *'"'"'%'"'"'/ { pct = FNR } /\[[^]]*>> *4 *\]/ && FNR - pct <= 2 { print FILENAME ":" FNR }')

exit $fail
