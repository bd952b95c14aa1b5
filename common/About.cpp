/*
 * Builds the about box as a fixed-size dialog laid out by absolute geometry. A white band at the
 * top holds the program name, the icon and the version. The name is drawn twice, a silver copy
 * behind a black one, to give it a shadow. Below the band come the description, the home address,
 * the mail address, the licence text and a close button. The home label, the icon and the mail
 * label are watched by the form's event filter, and a left click on one opens the address held in
 * its tooltip. ShowAbout sets the colour and name, centres the box and runs it modally.
 */
#include "common/About.h"

#include "common/DesktopOpener.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include "common/ServerAddress.h"

namespace wdx {

namespace {

// The close button and the logo are placed from the right and bottom edges using these, so
// changing the size moves them with it.
constexpr int kWidth = 407;
constexpr int kHeight = 251;
// The band holds the name, the logo and the version; the labels below it start at y 88.
constexpr int kBandHeight = 73;
constexpr char kLicenseText[] =
    "本程序是自由软件，按 GNU 通用公共许可证第 3 版或更新版本（GPL-3.0-or-later）发布。";

// The program's icon, drawn at the density of the screen it shows on.
QPixmap LogoPixmap(const QWidget* on) {
    // The 56×56 size is in logical pixels, scaled by the screen's ratio: on a ratio-2 screen the
    // pixmap is 112×112 device pixels and fills the 56×56 label sharply.
    return QIcon(QStringLiteral(":/icons/apps/wdxreader3.svg"))
        .pixmap(QSize(56, 56), on->devicePixelRatioF());
}

// Plain text, so a "<" in a name or address is shown as is and not read as markup; the label
// belongs to `parent` and is deleted with it.
QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    return label;
}

} // namespace

// FormCreate is called at the end because it writes into lbl_Home, img_log and lbl_Version, which
// must exist by then.
Tfm_about::Tfm_about(QWidget* parent)
    : Tfm_BaseForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("fm_about"));
    auto* client = new QWidget(this);
    setCentralWidget(client);
    setFixedSize(kWidth, kHeight);

    auto* band = new QWidget(client);
    band->setObjectName(QStringLiteral("pnl_Band"));
    band->setGeometry(0, 0, kWidth, kBandHeight);
    // Without auto fill, the band's white Window colour is never painted and the form's own colour
    // shows through.
    band->setAutoFillBackground(true);
    QPalette bandPalette = band->palette();
    bandPalette.setColor(QPalette::Window, Qt::white);
    band->setPalette(bandPalette);

    QFont nameFont = font();
    nameFont.setPixelSize(20);
    nameFont.setBold(true);
    // This label is created before lab_AppName, so the later sibling paints over it; it sits at
    // (17, 12) against (16, 10), one pixel right and two down.
    lab_AppName1 = MakeLabel(band, QString(), QRect(17, 12, 300, 30));
    lab_AppName1->setObjectName(QStringLiteral("lab_AppName1"));
    lab_AppName1->setFont(nameFont);
    QPalette silver = lab_AppName1->palette();
    silver.setColor(QPalette::WindowText, QColor(192, 192, 192));
    lab_AppName1->setPalette(silver);
    lab_AppName = MakeLabel(band, QString(), QRect(16, 10, 300, 30));
    lab_AppName->setObjectName(QStringLiteral("lab_AppName"));
    lab_AppName->setFont(nameFont);
    QPalette black = lab_AppName->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    lab_AppName->setPalette(black);

    img_log = new QLabel(band);
    img_log->setObjectName(QStringLiteral("img_log"));
    img_log->setPixmap(LogoPixmap(band));
    // x = 407 − 16 − 56 = 335, which leaves a 16-pixel margin at the right edge of the band.
    img_log->setGeometry(kWidth - 16 - 56, 8, 56, 56);
    img_log->setCursor(Qt::PointingHandCursor);

    lbl_Version = MakeLabel(band, QString(), QRect(18, 46, 300, 18));
    lbl_Version->setObjectName(QStringLiteral("lbl_Version"));
    lbl_Version->setPalette(black);

    MakeLabel(client, QStringLiteral("WDX 电子书阅读器"), QRect(24, 88, 360, 18));
    MakeLabel(client, QStringLiteral("阅读 WDX 格式的电子书：目录、索引、全文搜索、书签。"),
              QRect(24, 110, 360, 18));
    MakeLabel(client, QStringLiteral("主页："), QRect(24, 140, 48, 18));
    lbl_Home = MakeLabel(client, QString(), QRect(72, 140, 300, 18));
    lbl_Home->setObjectName(QStringLiteral("lbl_Home"));
    QFont linkFont = font();
    linkFont.setBold(true);
    linkFont.setUnderline(true);
    lbl_Home->setFont(linkFont);
    QPalette blue = lbl_Home->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    lbl_Home->setPalette(blue);
    lbl_Home->setCursor(Qt::PointingHandCursor);

    MakeLabel(client, QStringLiteral("邮件："), QRect(24, 164, 48, 18));
    // The label shows the plain address, while its tooltip holds the mailto URL that OpenHint
    // opens.
    lbl_Email = MakeLabel(client, QStringLiteral("support@example.com"), QRect(72, 164, 300, 18));
    lbl_Email->setObjectName(QStringLiteral("lbl_Email"));
    lbl_Email->setToolTip(QStringLiteral("mailto:support@example.com"));
    lbl_Email->setPalette(blue);
    lbl_Email->setCursor(Qt::PointingHandCursor);

    // Word wrap within 290 pixels of width and 36 of height leaves room for two 18-pixel lines.
    lbl_License = MakeLabel(client, QString::fromUtf8(kLicenseText), QRect(24, 190, 290, 36));
    lbl_License->setObjectName(QStringLiteral("lbl_License"));
    lbl_License->setWordWrap(true);

    btn_Close = new QPushButton(QStringLiteral("关闭"), client);
    btn_Close->setObjectName(QStringLiteral("btn_Close"));
    // x = 407 − 12 − 75 = 320 and y = 251 − 12 − 25 = 214, a 12-pixel margin from the bottom-right
    // corner.
    btn_Close->setGeometry(kWidth - 12 - 75, kHeight - 12 - 25, 75, 25);
    btn_Close->setDefault(true);
    connect(btn_Close, &QPushButton::clicked, this, [this] {
        // The result is set before close, so the base closeEvent finds it non-zero and keeps IDOK
        // instead of turning it into IDCANCEL.
        setModalResult(IDOK);
        close();
    });

    // Only these three labels are watched; the filter opens any watched QLabel, so a label added
    // here must carry its address in its tooltip.
    for (QLabel* link : {lbl_Home, img_log, lbl_Email})
        link->installEventFilter(this);

    FormCreate();
}

// The base call applies the default colour and the tab painter. ShowAbout later overrides this
// title and colour.
void Tfm_about::FormCreate() {
    Tfm_BaseForm::FormCreate();
    setWindowTitle(QStringLiteral("关于"));
    // The same text goes to the label and to both tooltips, so clicking the address or the icon
    // opens the same place.
    const QString home = GetServerAddress(1);
    lbl_Home->setText(home);
    lbl_Home->setToolTip(home);
    img_log->setToolTip(home);
    lbl_Version->setText(QStringLiteral("版本：%1").arg(QString::fromLatin1(kProgramVersionText)));
}

// A left-button release on a watched label is consumed (true), so the label does not handle it
// further; every other event goes to the base filter.
bool Tfm_about::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (auto* label = qobject_cast<QLabel*>(watched)) {
            OpenHint(label);
            return true;
        }
    }
    return Tfm_BaseForm::eventFilter(watched, event);
}

// The tooltip is the URL: the home address for lbl_Home and img_log, the mailto text for
// lbl_Email; tolerant parsing accepts a loosely written address.
void Tfm_about::OpenHint(const QLabel* label) {
    // The outcome of the desktop's open action is not the about box's business.
    OpenWithDesktop(QUrl(label->toolTip(), QUrl::TolerantMode));
}

void ShowAbout(const QString& appName, int colour, QWidget* owner) {
    // The box lives on the stack. ShowModal returns only once the box is closed, and the box is
    // destroyed when this function returns.
    Tfm_about about(owner);
    about.SetColor(colour);
    about.lab_AppName1->setText(appName);
    about.lab_AppName->setText(appName);
    // With appName "X" the caption becomes "关于-(X)", replacing the title FormCreate set.
    about.setWindowTitle(QStringLiteral("%1-(%2)").arg(QStringLiteral("关于"), appName));
    // QRect's centre of the 407×251 frame is (203, 125), so an owner centred at (500, 400) puts
    // the box's top left at (297, 275). With no visible owner and no screen, the box stays at (0,
    // 0).
    QRect frame(QPoint(0, 0), about.size());
    if (owner && owner->isVisible())
        frame.moveCenter(owner->frameGeometry().center());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        frame.moveCenter(screen->availableGeometry().center());
    about.move(frame.topLeft());
    about.ShowModal();
}

} // namespace wdx
