/*
 * Builds the password prompt's text and runs the prompt for a protected book. AskBookPassword
 * shows an input dialog at most kPasswordTries times, each with a text from PasswordPrompt, and
 * checks every answer against the book's header, stopping at the first match or at a cancel.
 */
#include "window/BookPassword.h"

#include "book/WDXManage.h"
#include "common/InputDialog.h"
#include "webview/GbkText.h"
#include "window/OneLineName.h"

#include <QFileInfo>

namespace wdx {

QString PasswordPrompt(const QString& title, const QString& fileName, int triesLeft) {
    QString prompt;
    // triesLeft below kPasswordTries means the try before was wrong. With kPasswordTries at 3, the
    // first try passes 3 and gets no warning, and the second passes 2 and starts by saying 2 tries
    // remain.
    if (triesLeft < kPasswordTries)
        prompt = QStringLiteral("密码错误，请重新输入（还可以输入 %1 次）。\n").arg(triesLeft);
    prompt +=
        title.isEmpty() ? QStringLiteral("请输入密码：") : QStringLiteral("请输入《%1》的密码：").arg(title);
    prompt += QStringLiteral("\n文件：%1").arg(fileName);
    return prompt;
}

TPasswordAnswer AskBookPassword(const TWDXManage& book, const QString& path, std::string& password,
                                QWidget* parent) {
    const QString title = OneLineName(FromGbk(ShortStr(book.VersionInfo.Title)));
    const QString fileName = OneLineName(QFileInfo(path).fileName());
    for (int triesLeft = kPasswordTries; triesLeft > 0; --triesLeft) {
        // A wrong password is not offered again.
        QString value = triesLeft == kPasswordTries ? FromGbk(password) : QString();
        if (!InputDialog(QStringLiteral("输入密码"), PasswordPrompt(title, fileName, triesLeft), value, true,
                         parent))
            return TPasswordAnswer::Cancelled;
        // The caller's string is overwritten on every try, so after Wrong it holds the last answer
        // rejected.
        password = ToGbk(value);
        if (book.PasswordMatches(password)) return TPasswordAnswer::Right;
    }
    return TPasswordAnswer::Wrong;
}

} // namespace wdx
