#!/usr/bin/env python3
"""Generates webview/ChineseScriptTable.cpp, the simplified/traditional character table.

Sources (Debian packages):
  - libopencc-data + opencc: STCharacters.ocd2, dumped to text with opencc_dict
  - unicode-data: Unihan_Variants.txt.bz2 (kTraditionalVariant), Unihan_Readings.txt.bz2 (kMandarin)

Rows: every GB2312 hanzi S for which OpenCC gives a traditional form T other than S, taking OpenCC's
preferred form, or, when OpenCC prefers S itself (merged characters such as 了/瞭), the first alternative
that Unihan also names as a traditional variant of S. T must be representable in GBK. 冲 gets two rows
(沖 first, then 衝) and 甯 is written 寧 after 宁's row, so that the first occurrence of 寧 still means 宁.
Order: by toneless Mandarin reading, then by GB2312 code; 鳙 鞒 鞴 齄 close the table.

Usage: scripts/gen_chinese_table.py [output.cpp]
"""
import bz2
import os
import shutil
import subprocess
import sys
import tempfile
import unicodedata

UNIHAN = "/usr/share/unicode"
OCD2 = "/usr/share/opencc/STCharacters.ocd2"
CLOSING = "鳙鞒鞴齄"
EXPECTED_ROWS = 2359


def code_point(text):
    return chr(int(text.split("<")[0][2:], 16))


def read_unihan(name, key):
    result = {}
    with bz2.open(os.path.join(UNIHAN, name), "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            cp, k, value = line.rstrip("\n").split("\t")
            if k == key:
                result[code_point(cp)] = value
    return result


def read_opencc():
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "st.txt")
        subprocess.run(["opencc_dict", "-i", OCD2, "-o", out, "-f", "ocd2", "-t", "text"], check=True)
        table = {}
        with open(out, encoding="utf-8") as f:
            for line in f:
                s, forms = line.rstrip("\n").split("\t")
                table[s] = forms.split()
        return table


def in_charset(c, charset):
    try:
        c.encode(charset)
        return True
    except UnicodeEncodeError:
        return False


def toneless(reading):
    plain = "".join(ch for ch in unicodedata.normalize("NFD", reading) if not unicodedata.combining(ch))
    return plain.replace("ü", "v")


def gb2312_hanzi():
    for lead in range(0xB0, 0xF8):
        for trail in range(0xA1, 0xFF):
            try:
                yield bytes([lead, trail]).decode("gb2312")
            except UnicodeDecodeError:
                pass


def build_rows():
    opencc = read_opencc()
    trad_variants = {c: [code_point(v) for v in value.split()]
                     for c, value in read_unihan("Unihan_Variants.txt.bz2", "kTraditionalVariant").items()}
    mandarin = read_unihan("Unihan_Readings.txt.bz2", "kMandarin")

    rows = []
    for s in gb2312_hanzi():
        forms = opencc.get(s)
        if not forms:
            continue
        if s == "冲":
            rows += [(s, "沖"), (s, "衝")]
            continue
        variants = trad_variants.get(s, [])
        if forms[0] != s:
            candidates = [f for f in forms + variants if f != s]
        else:
            # A merged character: only when Unihan agrees, and not when the traditional form is a
            # GB2312 character in its own right (藉, 摺), which simplified text uses as it is.
            candidates = [f for f in forms[1:] if f != s and f in variants and not in_charset(f, "gb2312")]
        candidates = [f for f in candidates if in_charset(f, "gbk")]
        if candidates:
            # Traditional text is mostly Big5 text: prefer a form that Big5 has (為 rather than 爲).
            rows.append((s, next((f for f in candidates if in_charset(f, "big5")), candidates[0])))
    rows += [("甯", "寧"), ("鞴", "韝"), ("齄", "齇")]

    def key(index_row):
        index, (s, _) = index_row
        if s in CLOSING:
            return (1, CLOSING.index(s), "", 0)
        return (0, 0, toneless(mandarin[s].split()[0]), s.encode("gb2312"), index)

    return [row for _, row in sorted(enumerate(rows), key=key)]


def check(rows):
    simp = "".join(s for s, _ in rows)
    trad = "".join(t for _, t in rows)
    assert len(rows) == EXPECTED_ROWS, len(rows)
    assert simp.startswith("锕皑蔼碍爱嗳") and trad.startswith("錒皚藹礙愛噯"), simp[:6] + trad[:6]
    assert simp.endswith("鳙鞒鞴齄") and trad.endswith("鱅鞽韝齇"), simp[-4:] + trad[-4:]
    assert all(s != t for s, t in rows)
    assert all(in_charset(c, "gbk") for c in simp + trad)
    assert [t for s, t in rows if s == "冲"] == ["沖", "衝"]
    assert [s for s, t in rows if t == "寧"] == ["宁", "甯"]
    assert simp.count("冲") == 2 and sum(simp.count(c) > 1 for c in set(simp)) == 1


def literal(text, width=32):
    return "\n".join('    u"%s"' % text[i:i + width] for i in range(0, len(text), width))


def main():
    rows = build_rows()
    check(rows)
    simp = "".join(s for s, _ in rows)
    trad = "".join(t for _, t in rows)
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "webview",
                                                             "ChineseScriptTable.cpp")
    with open(out, "w", encoding="utf-8") as f:
        f.write("// Generated by scripts/gen_chinese_table.py from OpenCC's STCharacters and Unihan; do not edit.\n")
        f.write('#include "webview/ChineseScript.h"\n\nnamespace wdx {\n\n')
        f.write("// Position i of one string corresponds to position i of the other.\n")
        f.write("const char16_t kSimplifiedChars[] =\n%s;\n\n" % literal(simp))
        f.write("const char16_t kTraditionalChars[] =\n%s;\n\n" % literal(trad))
        f.write("static_assert(sizeof(kSimplifiedChars) / sizeof(char16_t) == kScriptTableSize + 1);\n")
        f.write("static_assert(sizeof(kTraditionalChars) / sizeof(char16_t) == kScriptTableSize + 1);\n\n")
        f.write("} // namespace wdx\n")
    if shutil.which("clang-format"):
        subprocess.run(["clang-format", "-i", out], check=True) # the project's style, found beside `out`
    print("%d pairs written to %s" % (len(rows), os.path.normpath(out)))


if __name__ == "__main__":
    main()
