/*
 * Shared base for the program's forms, with its helpers. Colour integers map to plain RGB or to
 * palette roles. Message boxes take Windows-style flag words and can be redirected through a hook
 * for tests. The settings key is held behind a mutex. Tfm_BaseForm sets the font, applies the
 * colour scheme to its palette and to owner-drawn tab bars, and runs modal forms in a local event
 * loop. That loop ends on `closed` or on destruction, and closeEvent turns an unset result into
 * IDCANCEL. Subclasses call FormCreate once their widgets exist.
 */
#include "common/BaseForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <mutex>

#include "common/AnsiCodec.h"
#include "common/AppPaths.h"
#include "common/DebugLog.h"
#include "common/PageControl.h"
#include "common/Registry.h"
#include "common/SettingsSaveNotice.h"
#include "common/TextUtils.h"

namespace wdx {

// ---- Colours

namespace {

// Indexes not listed fall back to Window.
QPalette::ColorRole SystemColourRole(int index) {
    switch (index) {
    case 4:
        return QPalette::Window; // menu
    case 5:
        return QPalette::Base; // window
    case 7:
        return QPalette::WindowText; // menu text
    case 8:
        return QPalette::Text; // window text
    case 13:
        return QPalette::Highlight; // highlight
    case 14:
        return QPalette::HighlightedText; // highlight text
    case 15:
        return QPalette::Button; // button face
    case 16:
        return QPalette::Dark; // button shadow
    case 17:
        return QPalette::PlaceholderText; // grey text
    case 18:
        return QPalette::ButtonText; // button text
    case 20:
        return QPalette::Light; // button highlight
    case 21:
        return QPalette::Shadow; // dark 3-D shadow
    case 22:
        return QPalette::Midlight; // 3-D light
    case 23:
        return QPalette::ToolTipText; // info text
    case 24:
        return QPalette::ToolTipBase; // info background
    default:
        return QPalette::Window;
    }
}

// Enough for the deepest nesting of tab widgets in a form; a pass with nothing pending costs nothing.
constexpr int kLayoutSettlePasses = 8;

} // namespace

// A top byte of 0xFF marks a system colour whose low byte picks the palette role; otherwise the
// bytes from lowest are red, green, blue. For example, 0x00FF8040 gives red 64, green 128, blue
// 255. Before an application exists, a palette built from grey 240 is used.
QColor ColorFromInt(int colour) {
    const auto value = static_cast<unsigned>(colour);
    if ((value & 0xFF000000u) == 0xFF000000u) {
        const QPalette palette =
            QGuiApplication::instance() ? QGuiApplication::palette() : QPalette(QColor(240, 240, 240));
        return palette.color(QPalette::Active, SystemColourRole(static_cast<int>(value & 0xFFu)));
    }
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

// Inverse for plain colours only: a system colour comes back as its current RGB with a zero top
// byte, so it no longer follows the palette.
int ColorToInt(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}

// ---- Message boxes

std::function<int(const MessageBoxRequest&)>& MessageBoxHook() {
    // Empty by default, so ShowMessageBox shows a real box.
    static std::function<int(const MessageBoxRequest&)> hook;
    return hook;
}

// The previous hook is saved and restored by the destructor, so recorders nest. The lambda
// captures `this`, so the hook must not run after the recorder is gone.
MessageBoxRecorder::MessageBoxRecorder(int answer) : FAnswer(answer), FPrevious(MessageBoxHook()) {
    MessageBoxHook() = [this](const MessageBoxRequest& request) {
        FRequests.push_back(request);
        return FAnswer;
    };
}

MessageBoxRecorder::~MessageBoxRecorder() {
    MessageBoxHook() = FPrevious;
}

int ShowMessageBox(QWidget* owner, const QString& text, unsigned flags, const QString& caption) {
    // With a hook set, no box appears and the hook's return value is the answer.
    if (const auto& hook = MessageBoxHook()) return hook(MessageBoxRequest{owner, caption, text, flags});

    struct Button {
        int id;
        const char16_t* text;
        QMessageBox::ButtonRole role;
    };
    static const Button ok{IDOK, u"确定", QMessageBox::AcceptRole};
    static const Button cancel{IDCANCEL, u"取消", QMessageBox::RejectRole};
    static const Button abort{IDABORT, u"中止", QMessageBox::RejectRole};
    static const Button retry{IDRETRY, u"重试", QMessageBox::AcceptRole};
    static const Button ignore{IDIGNORE, u"忽略", QMessageBox::AcceptRole};
    static const Button yes{IDYES, u"是", QMessageBox::YesRole};
    static const Button no{IDNO, u"否", QMessageBox::NoRole};
    std::vector<Button> buttons;
    // The low nibble picks the buttons; any value not listed gives OK alone.
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        buttons = {ok, cancel};
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = {abort, retry, ignore};
        break;
    case MB_YESNOCANCEL:
        buttons = {yes, no, cancel};
        break;
    case MB_YESNO:
        buttons = {yes, no};
        break;
    case MB_RETRYCANCEL:
        buttons = {retry, cancel};
        break;
    default:
        buttons = {ok};
        break;
    }

    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText); // paths and page texts may hold "<"
    box.setText(text);
    // The second nibble picks the icon; any other value gives none.
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    std::vector<std::pair<QAbstractButton*, int>> ids;
    int escapeId = 0;
    for (const Button& b : buttons) {
        QPushButton* button = box.addButton(QString::fromUtf16(b.text), b.role);
        ids.emplace_back(button, b.id);
        // Escape is tied to Cancel wherever the set has one.
        if (b.id == IDCANCEL) {
            box.setEscapeButton(button);
            escapeId = IDCANCEL;
        }
    }
    // With a single button, Escape presses it, so an OK-only box closed with Escape returns IDOK.
    if (buttons.size() == 1) {
        box.setEscapeButton(ids.front().first);
        escapeId = ids.front().second;
    }
    // Bits 8–11 pick the default button, clamped to the last one. For example, 2 on a yes/no box
    // clamps to index 1, "否".
    const size_t defaultIndex = std::min<size_t>((flags >> 8) & 0xF, ids.size() - 1);
    box.setDefaultButton(static_cast<QPushButton*>(ids[defaultIndex].first));

    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    for (const auto& [button, id] : ids)
        if (button == clicked) return id;
    // This covers no matching click, such as the title bar's close on abort/retry/ignore, which
    // has no escape button: the answer is then IDCANCEL.
    return escapeId != 0 ? escapeId : IDCANCEL;
}

// ---- Settings key

namespace {
// Created on first use; the mutex lets any thread read or set the key.
std::mutex& KeyLock() {
    static std::mutex lock;
    return lock;
}
QString& KeyValue() {
    static QString key;
    return key;
}
} // namespace

QString ProgramSettingsKey() {
    std::lock_guard<std::mutex> guard(KeyLock());
    return KeyValue();
}

void SetProgramSettingsKey(const QString& key) {
    std::lock_guard<std::mutex> guard(KeyLock());
    KeyValue() = key;
}

// Characters GBK cannot hold come back as "?" after the round trip.
QString FileNameWithoutExt(const QString& path) {
    // The text helper walks GBK characters (a trail byte may look like "\"), so it gets the GBK form.
    const std::string gbk = Utf16ToGbk(path.toStdU16String());
    return QString::fromStdU16String(GbkToUtf16(wdx::FileNameWithoutExt(std::string_view(gbk))));
}

// ---- The base form

Tfm_BaseForm::Tfm_BaseForm(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags) {
    // The families are tried in order, at a 12-pixel size.
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    setFont(font);
}

Tfm_BaseForm::~Tfm_BaseForm() = default;

// Only page controls whose Tag is 0 get the owner-drawn tabs. findChildren sees only widgets that
// already exist, so this must run after the form is built.
void Tfm_BaseForm::FormCreate() {
    SetColor(kDefaultFormColor);
    for (TPageControl* pageControl : findChildren<TPageControl*>())
        if (pageControl->Tag() == 0) ApplyTabPainter(pageControl);
}

// For example, pure blue gives 0.114 × 255 ≈ 29, which is dark, while pure green gives ≈ 150,
// which is not.
bool IsDarkColour(const QColor& colour) {
    // Perceived brightness: green counts most, blue least.
    return 0.299 * colour.red() + 0.587 * colour.green() + 0.114 * colour.blue() < 128;
}

QColor TabCaptionColour(int schemeColour, bool active) {
    if (IsDarkColour(ColorFromInt(schemeColour)))
        return active ? QColor(140, 200, 255) : QColor(140, 240, 140);
    return active ? QColor(0, 0, 255) : QColor(0, 128, 0);
}

// FColor is kept because PaintTab reads it each time it paints.
void Tfm_BaseForm::SetColor(int colour) {
    FColor = colour;
    QPalette pal = palette();
    const QColor background = ColorFromInt(colour);
    pal.setColor(QPalette::Window, background);
    // Labels, the menu bar, the tool bar's and the buttons' texts stay readable on any colour the user
    // picks: on a dark one they turn light, and the buttons' faces take the dark colour with them (a light
    // text on the toolkit's light face would be lost). Edit boxes and lists keep their own white.
    const QPalette system = QApplication::palette();
    const QPalette::ColorRole roles[] = {QPalette::WindowText, QPalette::ButtonText, QPalette::Button,
                                         QPalette::Light,      QPalette::Midlight,   QPalette::Mid,
                                         QPalette::Dark,       QPalette::Shadow};
    // These roles are reset to the application palette first, so the white text and faces from an
    // earlier dark colour do not stay when a light one is chosen.
    for (const QPalette::ColorRole role : roles)
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            pal.setColor(group, role, system.color(group, role));
    if (IsDarkColour(background)) {
        // For black, lighter() keeps value 0, so it is not brighter and the fixed grey 48 is used
        // as the face instead.
        const QColor face = background.lighter(140).value() > background.value() ? background.lighter(140)
                                                                                 : QColor(48, 48, 48);
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            pal.setColor(group, QPalette::WindowText, Qt::white);
            pal.setColor(group, QPalette::ButtonText, Qt::white);
        }
        pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(160, 160, 160));
        pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(160, 160, 160));
        // Without a group, the colour applies to every group.
        pal.setColor(QPalette::Button, face);
        pal.setColor(QPalette::Light, face.lighter(150));
        pal.setColor(QPalette::Midlight, face.lighter(125));
        pal.setColor(QPalette::Mid, face.darker(130));
        pal.setColor(QPalette::Dark, face.darker(160));
        pal.setColor(QPalette::Shadow, QColor(Qt::black));
    }
    setPalette(pal);
    // Tab bars are repainted because their background and caption colours come from FColor at
    // paint time.
    for (TPageControl* pageControl : findChildren<TPageControl*>())
        if (pageControl->OwnerDraw()) pageControl->TabBar()->update();
}

void Tfm_BaseForm::ApplyTabPainter(TPageControl* pageControl) {
    // The lambdas hold raw pointers; they run only while the page control, a child of this form,
    // is alive.
    pageControl->setDrawTab(
        [this, pageControl](QPainter& painter, int index, const QRect& rect, bool active) {
            PaintTab(*pageControl, painter, index, rect, active);
        });
    // Tabs large enough for the caption at the painter's offsets.
    pageControl->setTabSize([pageControl](int index, const QSize& styleSize) {
        const QFontMetrics fm(pageControl->tabBar()->font());
        const QString caption = TabCaption(pageControl->tabText(index));
        // West tabs stack the characters: the width is the widest character plus 14, and the
        // height is one line more than the count. Four characters at a 16-pixel line need 80
        // pixels.
        if (pageControl->tabPosition() == QTabWidget::West) {
            int widest = 0;
            int count = 0;
            for (char32_t c : caption.toUcs4()) {
                widest = std::max(widest, fm.horizontalAdvance(QString::fromUcs4(&c, 1)));
                ++count;
            }
            return QSize(std::max(styleSize.width(), widest + 14),
                         std::max(styleSize.height(), (count + 1) * fm.height()));
        }
        // As wide as the caption needs, not the style's padded width: the side bar's four tabs must fit it.
        return QSize(fm.horizontalAdvance(caption) + 18, std::max(styleSize.height(), fm.height() + 10));
    });
    pageControl->setOwnerDraw(true);
}

void Tfm_BaseForm::PaintTab(const TPageControl& pageControl, QPainter& painter, int index, const QRect& rect,
                            bool active) const {
    // The tab is filled with the scheme colour, and the text is drawn without a background of its
    // own.
    painter.fillRect(rect, ColorFromInt(FColor));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(TabCaptionColour(FColor, active));
    const QFontMetrics fm(painter.font());
    const QString caption = TabCaption(pageControl.tabText(index));
    if (pageControl.tabPosition() == QTabWidget::West) {
        // One character under the other; (x, y) is the top left of each character cell.
        const int x = rect.left() + (active ? 5 : 3);
        int y = rect.top() + (active ? -10 : -14);
        for (char32_t c : caption.toUcs4()) {
            y += fm.height();
            painter.drawText(QPoint(x, y + 2 + fm.ascent()), QString::fromUcs4(&c, 1));
        }
        return;
    }
    const QPoint at =
        active ? QPoint(rect.left() + 7, rect.top() + 4) : QPoint(rect.left() + 3, rect.top() + 2);
    painter.drawText(QPoint(at.x(), at.y() + fm.ascent()), caption);
}

int Tfm_BaseForm::ShowMessageBox(const QString& text, unsigned flags) {
    return wdx::ShowMessageBox(this, text, flags, ApplicationTitle());
}

// True only for IDOK: the Yes button of a yes/no box returns IDYES, so it counts as false here.
bool Tfm_BaseForm::ConfirmBox(const QString& text, unsigned flags) {
    return ShowMessageBox(text, flags) == IDOK;
}

int Tfm_BaseForm::ReadSettingInteger(const QString& name, int fallback) const {
    return ReadRegIntegerOr(ProgramSettingsKey(), name, fallback);
}

QString Tfm_BaseForm::ReadSettingString(const QString& name, const QString& fallback) const {
    return ReadRegStringOr(ProgramSettingsKey(), name, fallback);
}

// The write's result goes through NoticeSettingsWrite together with this form, and its answer is
// returned.
bool Tfm_BaseForm::WriteSettingInteger(const QString& name, int value) {
    return NoticeSettingsWrite(this, WriteRegInteger(ProgramSettingsKey(), name, value));
}

bool Tfm_BaseForm::WriteSettingString(const QString& name, const QString& value) {
    return NoticeSettingsWrite(this, WriteRegString(ProgramSettingsKey(), name, value));
}

QString Tfm_BaseForm::AppDir() {
    return wdx::AppDir();
}

void Tfm_BaseForm::LogError(const QString& tag, const QString& message) {
    DebugLog(tag.toStdString(), message.toStdString());
}

QString Tfm_BaseForm::FileNameWithoutExt(const QString& path) {
    return wdx::FileNameWithoutExt(path);
}

// The result is cleared first, so a close without setModalResult ends as IDCANCEL through
// closeEvent.
int Tfm_BaseForm::ShowModal() {
    FModalResult = 0;
    if (isVisible()) hide(); // modality changes take effect on the next show
    const Qt::WindowModality previous = windowModality();
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QPointer<Tfm_BaseForm> self(this);
    connect(this, &Tfm_BaseForm::closed, &loop, &QEventLoop::quit);
    // If the form is deleted during the loop, `destroyed` still ends the loop; `self` is then null
    // and IDCANCEL is returned without touching members.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    loop.exec(QEventLoop::DialogExec);
    if (!self) return IDCANCEL;
    if (isVisible()) hide();
    // The caller's modality comes back so a later plain show() is not modal.
    setWindowModality(previous);
    return FModalResult;
}

void Tfm_BaseForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events from the window system, such as restoring from a minimised state, skip the
    // settling and FormShow; only the program's own show runs them.
    if (event->spontaneous()) return;
    // The form is not on the screen yet. Tab widgets lay themselves out only once shown, and each such pass
    // asks the layouts above for another: settled here, the first frame shows the final geometry, instead of
    // two or three frames of the whole window, each as costly as the first on a software renderer.
    for (int pass = 0; pass < kLayoutSettlePasses; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    FormShow();
}

void Tfm_BaseForm::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (!event->isAccepted()) return;
    // A close that did not set a result, such as from the title bar, counts as cancel; emitting
    // `closed` ends ShowModal's loop.
    if (FModalResult == 0) FModalResult = IDCANCEL;
    emit closed();
}

} // namespace wdx
