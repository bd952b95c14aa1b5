#pragma once
// The password prompt of a protected book: it names the book (its file, and its title where the header
// gives one) and asks again after a wrong password, a few times, saying so above the field.
#include <QString>

#include <string>

class QWidget;

namespace wdx {

class TWDXManage;

constexpr int kPasswordTries = 3;

enum class TPasswordAnswer { Right, Cancelled, Wrong };

// Asks for the password of `book` (its header read; `path` is its file). Right: `password` opens it.
// Cancelled: the user gave up. Wrong: every try was wrong (`password` is the last one).
TPasswordAnswer AskBookPassword(const TWDXManage& book, const QString& path, std::string& password,
                                QWidget* parent);

// The prompt for one try: `triesLeft` below kPasswordTries says the one before was wrong.
QString PasswordPrompt(const QString& title, const QString& fileName, int triesLeft);

} // namespace wdx
