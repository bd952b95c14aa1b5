/*
 * Runs the mark script in the program's own script world. Install registers it as a
 * DocumentCreation script for documents loaded later. Each call sends the full source followed by
 * one window.__wdxMarks method call, so documents loaded earlier work as well. Each QVariant
 * answer is converted into C++ values and handed to the caller's callback. The source is read once
 * from the Qt resource.
 */
#include "webview/MarkPage.h"

#include "webview/Browser.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantList>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <algorithm>

namespace wdx {

namespace {

const QString kScriptName = QStringLiteral("wdx-marks");

std::u16string Utf16Of(const QString& text) {
    // size() counts UTF-16 code units, so the string's indices match the script's string offsets.
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

size_t Offset(const QVariant& v) {
    const double d = v.toDouble();
    // Negative, NaN and non-numeric values become 0, because NaN > 0 is false. Fractions are
    // truncated, so 3.7 gives 3.
    return d > 0 ? static_cast<size_t>(d) : 0;
}

} // namespace

const QString& TMarkPage::Source() {
    // The static is initialised once. If the resource fails to open, the empty result stays cached
    // for the rest of the run.
    static const QString source = [] {
        QFile file(QStringLiteral(":/webview/MarkPage.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return source;
}

void TMarkPage::Install(QWebEnginePage& page) {
    auto& scripts = page.scripts();
    // Looked up by name, so repeated Install calls insert the script only once.
    if (!scripts.find(kScriptName).isEmpty()) return;
    QWebEngineScript script;
    script.setName(kScriptName);
    script.setSourceCode(Source());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    scripts.insert(script);
}

void TMarkPage::Call(TBrowser& browser, const QString& call, std::function<void(const QVariant&)> done) {
    // The script defines itself once per document: a document loaded before Install has it too.
    browser.RunJavaScript(Source() + QStringLiteral("\n;window.__wdxMarks.") + call, std::move(done),
                          TScriptWorld::Program);
}

void TMarkPage::ReadText(TBrowser& browser, std::function<void(std::optional<std::u16string>)> done) {
    Call(browser, QStringLiteral("text()"), [done = std::move(done)](const QVariant& v) {
        // Any non-string answer, such as undefined when the script failed, gives nullopt.
        if (v.typeId() != QMetaType::QString) return done(std::nullopt);
        done(Utf16Of(v.toString()));
    });
}

void TMarkPage::ReadSelection(TBrowser& browser, std::function<void(std::optional<TPageSelection>)> done) {
    Call(browser, QStringLiteral("selection()"), [done = std::move(done)](const QVariant& v) {
        const QVariantList list = v.toList();
        if (list.size() != 3) return done(std::nullopt);
        TPageSelection s;
        s.Text = Utf16Of(list[2].toString());
        // Offsets are clamped to the text. Example: [5, 900, 20-unit text] gives Start 5 and End
        // 20; [12, 4, …] gives Start 4 and End 4, which becomes nullopt.
        s.End = std::min(Offset(list[1]), s.Text.size());
        s.Start = std::min(Offset(list[0]), s.End);
        if (s.Start == s.End) return done(std::nullopt);
        done(std::move(s));
    });
}

void TMarkPage::Paint(TBrowser& browser, std::vector<TPaintedMark> marks, std::function<void(int)> done) {
    // Marks are sent ordered by start. std::sort is not stable, so marks with equal starts go in
    // no set order.
    std::sort(marks.begin(), marks.end(),
              [](const TPaintedMark& a, const TPaintedMark& b) { return a.Start < b.Start; });
    QJsonArray list;
    for (const TPaintedMark& m : marks)
        list.append(QJsonArray{static_cast<double>(m.Id), static_cast<double>(m.Start),
                               static_cast<double>(m.End), m.Colour});
    const QString call = QStringLiteral("paint(%1)")
                             .arg(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    Call(browser, call, [done = std::move(done)](const QVariant& v) {
        // done is optional here. A non-numeric answer gives 0.
        if (done) done(v.toInt());
    });
}

void TMarkPage::MarkAt(TBrowser& browser, QPointF point, std::function<void(int64_t)> done) {
    Call(browser, QStringLiteral("markAt(%1, %2)").arg(point.x()).arg(point.y()),
         [done = std::move(done)](const QVariant& v) { done(static_cast<int64_t>(v.toDouble())); });
}

void TMarkPage::Unselect(TBrowser& browser) {
    // An empty callback: no answer is wanted.
    Call(browser, QStringLiteral("unselect()"), {});
}

void TMarkPage::ScrollTo(TBrowser& browser, int64_t id, std::function<void(bool)> done) {
    Call(browser, QStringLiteral("scrollTo(%1)").arg(id), [done = std::move(done)](const QVariant& v) {
        // done is optional. The script's answer is read as a boolean.
        if (done) done(v.toBool());
    });
}

void TMarkPage::Shown(TBrowser& browser, std::function<void(std::vector<std::pair<int64_t, QString>>)> done) {
    Call(browser, QStringLiteral("shown()"), [done = std::move(done)](const QVariant& v) {
        std::vector<std::pair<int64_t, QString>> marks;
        for (const QVariant& item : v.toList()) {
            const QVariantList pair = item.toList();
            // Entries that are not two-element lists are skipped; the rest keep the script's
            // order.
            if (pair.size() == 2)
                marks.emplace_back(static_cast<int64_t>(pair[0].toDouble()), pair[1].toString());
        }
        done(std::move(marks));
    });
}

} // namespace wdx
