#pragma once
// The window's side of the reading positions: while a book is open it follows the page shown in the
// active tab and how far that page is scrolled; it stores them when the book is left (another book
// opens, the window closes) and a moment after every change, so a reader that is killed loses at most
// that moment; and it brings a reopened book back to them. The "记住阅读位置" item turns it on and off.
#include "library/ReadingPositions.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>

namespace wdx {

class Tfm_WDXReader3;
class TPageSeal;
class TWebBrowser;
struct TContentItem;

class TReadingPosition : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kFileName = "Positions.dat";
    static constexpr const char* kSettingName = "RememberPosition";

    // Positions are kept in `file`; the window's item `act_RememberPosition` shows and sets the setting.
    TReadingPosition(Tfm_WDXReader3& window, QString file);
    ~TReadingPosition() override;

    bool Enabled() const;
    // The open book is being left: its position is taken from the page now and stored.
    void Leave();
    // The server's book has just been opened and its contents loaded: shows the page it was left at and
    // scrolls there once it is loaded. False (the caller shows the first page) when it has no position, the
    // setting is off, the file changed since, or the page is no longer in the book.
    bool Restore();

    const TReadingPositions& Positions() const { return FPositions; }

private:
    void Watch(TWebBrowser* browser);
    // The active tab's page and scroll position, asked of the page; `then` runs once they are recorded.
    void Capture(std::function<void()> then = nullptr);
    void PageLoaded(TWebBrowser* browser, bool ok);
    void Record(const std::string& address, int x, int y);
    TContentItem* ItemOf(const std::string& address) const;
    TWebBrowser* ActiveBookBrowser() const;
    void Save();

    Tfm_WDXReader3& FWindow;
    std::string FFile;
    TReadingPositions FPositions;
    // The book followed now (its absolute file name; empty: none) and its file as opened.
    std::string FBook;
    TFileStamp FStamp;
    uint32_t FChecksum = 0;
    // A book with a password: its page is kept sealed with this (nullptr: kept in the clear).
    std::shared_ptr<TPageSeal> FSeal;
    // Counts the books followed: an answer about an earlier one is dropped.
    uint64_t FGeneration = 0;
    // The page a restore is showing, and where to scroll it once loaded.
    TContentItem* FPendingItem = nullptr;
    int FPendingX = 0, FPendingY = 0;
    // The browser asked for its position and not answered yet (a browser that goes away never answers).
    QPointer<TWebBrowser> FAsking;
    bool FCaptureAgain = false;
    bool FDirty = false; // recorded, not yet saved
    QTimer FSaveTimer;
};

} // namespace wdx
