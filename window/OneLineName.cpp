#include "window/OneLineName.h"

namespace wdx {

QString OneLineName(const QString& text, int limit) {
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        // Controls would break the line; format characters (direction overrides, zero widths) would make
        // the name read as something else.
        const QChar::Category category = c.category();
        line += category == QChar::Other_Control || category == QChar::Other_Format ||
                        category == QChar::Separator_Line || category == QChar::Separator_Paragraph
                    ? QChar(' ')
                    : c;
    }
    line = line.simplified();
    if (limit > 0 && line.size() > limit) {
        int cut = limit - 1;
        // A surrogate pair is never cut in half.
        if (cut > 0 && line.at(cut - 1).isHighSurrogate()) --cut;
        line = line.left(cut) + QStringLiteral("…");
    }
    return line;
}

} // namespace wdx
