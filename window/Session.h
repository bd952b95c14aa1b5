#pragma once
// The reading session: the open book, the tabs (each tab's page, its scroll position and the book it
// belongs to), the tab in front and the side bar's tab. Written every second while something changed, so
// a reader that is killed loses at most that second; brought back on a start that names no book, unless
// the "启动时恢复上次打开的书" item is off. Only the open book's tabs load at once: a tab of another book
// reopens its book when it comes to the front. A book that has gone or changed since is skipped, with a
// line in the status bar; a book with a password asks for it again (it is never stored), and its pages'
// addresses are kept sealed with its key.
#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <map>
#include <memory>
#include <set>
#include <string>

class QAction;

namespace wdx {

class Tfm_WDXReader3;
class TWebBrowser;
class TPageSeal;

class TSession : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kFileName = "Session.json";
    static constexpr const char* kSettingName = "RestoreSession";

    TSession(Tfm_WDXReader3& window, QString file);

    bool Enabled() const;
    // Brings the last session back when `bring` (the start named no book) and the setting is on; false when
    // nothing was brought. Until this is called the session is not written.
    bool Restore(bool bring);
    // Writes the session now if it changed since it was last written.
    void Save();

    QAction* Item() const { return FItem; }

private:
    QJsonObject Capture();
    // Shows a tab restored without its book once it comes to the front.
    void ShowPending(int index);
    void Show(TWebBrowser* browser, const QJsonObject& tab);
    // The sealed form of a page address of the open book with a password; empty when it cannot be sealed.
    QString Sealed(const QString& address);

    Tfm_WDXReader3& FWindow;
    QString FFile;
    QByteArray FWritten; // what the file holds
    QJsonObject FLast;   // the session of the last run
    bool FHeld = true;
    QAction* FItem = nullptr;
    QTimer FTimer;
    bool FRestoring = false;
    // The open book's seal and the addresses sealed with it: sealed once, so an unchanged session is not
    // written again for a new nonce every second.
    std::shared_ptr<TPageSeal> FSeal;
    std::map<QString, QString> FSealedAddresses;
    // Books with a password opened in this run: a page of one that is no longer open has no key at hand,
    // and its address is left out.
    std::set<QString> FLockedBooks;
};

} // namespace wdx
