#include "common/FileTypeRegistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamWriter>

#include <stdexcept>
#include <vector>

#include "common/AppPaths.h"
#include "common/AtomicFile.h"
#include "common/DebugLog.h"

namespace wdx {

namespace {

const QString kSchemeHandlerType = QStringLiteral("x-scheme-handler/wdx");

// ".wdx" -> "wdx"; anything that could not be a glob and a MIME sub-type is refused.
QString ExtensionName(const QString& extension) {
    QString name = extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
    name = name.toLower();
    static const QRegularExpression valid(QStringLiteral("^[a-z0-9_+-]+$"));
    if (!valid.match(name).hasMatch())
        throw std::runtime_error("RegisterFileType: invalid extension \"" + extension.toStdString() + "\"");
    return name;
}

QString MimeTypeName(const QString& extension) {
    return QStringLiteral("application/x-") + ExtensionName(extension);
}

// A string value of a desktop entry: backslash and control characters escaped.
QString DesktopValue(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    if (out.startsWith(QLatin1Char(' '))) out.replace(0, 1, QStringLiteral("\\s"));
    return out;
}

QByteArray ReadWhole(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file that already holds the bytes is left alone: every start registers, and rewriting (with its
// flush to the disk) would cost each start its time for nothing.
void WriteWhole(const QString& path, const QByteArray& data) {
    if (QFileInfo(path).isFile() && ReadWhole(path) == data) return;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw std::runtime_error("RegisterFileType: cannot create the folder of " + path.toStdString());
    // Not QSaveFile: on a full disk it may rename an empty file over the old one and report success.
    if (!ReplaceFileAtomically(QFile::encodeName(path).toStdString(), data.toStdString()))
        throw std::runtime_error("RegisterFileType: cannot write " + path.toStdString());
}

// The icons the entry and the type name, as files of the user's icon theme with the resource they are
// made from: a reader run from a build folder has no installed ones.
struct TIconFile {
    QString resource;
    QString path;
};

std::vector<TIconFile> IconFiles(const QString& extension) {
    const QString scalable = XdgDataHome() + QStringLiteral("/icons/hicolor/scalable/");
    QString typeIcon = MimeTypeName(extension);
    typeIcon.replace(QLatin1Char('/'), QLatin1Char('-'));
    return {{QStringLiteral(":/icons/apps/wdxreader3.svg"),
             scalable + QStringLiteral("apps/") + kAppIconName + QStringLiteral(".svg")},
            {QStringLiteral(":/icons/mimetypes/application-x-wdx.svg"),
             scalable + QStringLiteral("mimetypes/") + typeIcon + QStringLiteral(".svg")}};
}

// The desktop entry of the installed package, found where the desktop looks for system-wide entries
// ($XDG_DATA_DIRS), when its Exec line starts `programPath`: the program was installed with its own
// registration.
bool InstalledSystemWide(const QString& programPath) {
    const QString program = QFileInfo(programPath).canonicalFilePath();
    if (program.isEmpty()) return false;
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QByteArray entry = ReadWhole(dir + QStringLiteral("/applications/") + kDesktopEntryName);
        for (const QByteArray& line : entry.split('\n')) {
            if (!line.startsWith("Exec=")) continue;
            // The package's entry names the program plainly, by name or by path, without quotes.
            const QString command = QString::fromUtf8(line.mid(5)).section(QLatin1Char(' '), 0, 0);
            const QString found =
                QDir::isAbsolutePath(command) ? command : QStandardPaths::findExecutable(command);
            if (!found.isEmpty() && QFileInfo(found).canonicalFilePath() == program) return true;
            break;
        }
    }
    return false;
}

QByteArray MimePackage(const QString& extension, const QString& description) {
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    writer.writeStartElement(QStringLiteral("mime-info"));
    writer.writeStartElement(QStringLiteral("mime-type"));
    writer.writeAttribute(QStringLiteral("type"), MimeTypeName(extension));
    writer.writeTextElement(QStringLiteral("comment"), description);
    writer.writeEmptyElement(QStringLiteral("glob"));
    writer.writeAttribute(QStringLiteral("pattern"), QStringLiteral("*.") + ExtensionName(extension));
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

QByteArray DesktopEntry(const QString& extension, const QString& className, const QString& description,
                        const QString& programPath) {
    QString entry;
    entry += QStringLiteral("[Desktop Entry]\n");
    entry += QStringLiteral("Type=Application\n");
    entry += QStringLiteral("Version=1.0\n");
    entry += QStringLiteral("Name=WDXReader3\n");
    entry += QStringLiteral("GenericName=") + DesktopValue(className) + QLatin1Char('\n');
    entry += QStringLiteral("Comment=") + DesktopValue(description) + QLatin1Char('\n');
    entry += QStringLiteral("Exec=") + DesktopExecLine(programPath) + QLatin1Char('\n');
    entry += QStringLiteral("Icon=") + kAppIconName + QLatin1Char('\n');
    entry += QStringLiteral("Terminal=false\n");
    entry += QStringLiteral("Categories=Office;Viewer;\n");
    entry += QStringLiteral("MimeType=") + MimeTypeName(extension) + QLatin1Char(';') + kSchemeHandlerType +
             QStringLiteral(";\n");
    return entry.toUtf8();
}

// Runs one database tool on `folder`; true when it ran to its end.
bool RunTool(const QString& tool, const QString& folder) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments({folder});
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(10000)) {
        DebugLog("RegisterFileType", ("cannot start " + program).toStdString());
        return false;
    }
    // A tool that hangs must not keep the program from starting.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(2000);
        DebugLog("RegisterFileType", (program + " did not finish").toStdString());
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        DebugLog("RegisterFileType", (program + " failed on " + folder).toStdString());
    return true;
}

bool RefreshDatabases() {
    const QString dataHome = XdgDataHome();
    bool ran = false;
    if (QDir(dataHome + QStringLiteral("/mime")).exists())
        ran |= RunTool(QStringLiteral("update-mime-database"), dataHome + QStringLiteral("/mime"));
    if (QDir(dataHome + QStringLiteral("/applications")).exists())
        ran |= RunTool(QStringLiteral("update-desktop-database"), dataHome + QStringLiteral("/applications"));
    return ran;
}

// Removes the user's desktop entry, MIME package and icons; true when something was removed.
bool RemoveRegistration(const QString& extension) {
    QStringList paths{MimePackagePath(extension), DesktopEntryPath()};
    for (const TIconFile& icon : IconFiles(extension))
        paths << icon.path;
    bool removed = false;
    for (const QString& path : paths)
        if (QFileInfo::exists(path)) removed |= QFile::remove(path);
    return removed;
}

} // namespace

QString DesktopEntryPath() {
    return XdgDataHome() + QStringLiteral("/applications/") + kDesktopEntryName;
}

QString MimePackagePath(const QString& extension) {
    return XdgDataHome() + QStringLiteral("/mime/packages/wdxreader3-") + ExtensionName(extension) +
           QStringLiteral(".xml");
}

QString DesktopExecLine(const QString& programPath) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : programPath) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            throw std::runtime_error("RegisterFileType: control character in the program path");
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // The string-value escapes are undone before the quoting rule, so every backslash is written twice;
    // "%" would start a field code.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return quoted + QStringLiteral(" %f");
}

bool RegisterFileType(const QString& extension, const QString& className, const QString& description,
                      bool notify, int iconIndex, const QString& programPath) {
    Q_UNUSED(iconIndex);
    const QString package = MimePackagePath(extension);
    if (InstalledSystemWide(programPath)) {
        // The package's entry and type (icons, translations) serve the desktop already; a copy under the
        // user's folder would shadow them. One that an earlier run left goes.
        const bool removed = RemoveRegistration(extension);
        return removed && notify && RefreshDatabases();
    }
    const bool existed = QFileInfo::exists(package);
    const QByteArray entry = DesktopEntry(extension, className, description, programPath);
    for (const TIconFile& icon : IconFiles(extension)) {
        const QByteArray svg = ReadWhole(icon.resource);
        if (!svg.isEmpty()) WriteWhole(icon.path, svg);
    }
    WriteWhole(package, MimePackage(extension, description));
    WriteWhole(DesktopEntryPath(), entry);
    if (existed || !notify) return false;
    return RefreshDatabases();
}

bool UnregisterFileType(const QString& extension) {
    const bool removed = RemoveRegistration(extension);
    if (removed) RefreshDatabases();
    return removed;
}

ServerSwitch FindServerSwitch(const QStringList& arguments) {
    bool reg = false;
    bool unreg = false;
    for (const QString& argument : arguments) {
        if (argument.size() < 2) continue;
        if (argument[0] != QLatin1Char('/') && argument[0] != QLatin1Char('-')) continue;
        if (QFileInfo(argument).isFile()) continue;
        const QString name = argument.mid(1);
        if (name.compare(QStringLiteral("REGSERVER"), Qt::CaseInsensitive) == 0) reg = true;
        if (name.compare(QStringLiteral("UNREGSERVER"), Qt::CaseInsensitive) == 0) unreg = true;
    }
    if (reg) return ServerSwitch::RegServer;
    if (unreg) return ServerSwitch::UnregServer;
    return ServerSwitch::None;
}

bool HandleServerSwitches(const QStringList& arguments, const QString& programPath) {
    const ServerSwitch found = FindServerSwitch(arguments);
    if (found == ServerSwitch::None) return false;
    try {
        if (found == ServerSwitch::RegServer)
            RegisterFileType(QString::fromLatin1(kBookExtension), QString::fromLatin1(kBookClassName),
                             QString::fromLatin1(kBookTypeDescription), true, 0, programPath);
        else
            UnregisterFileType(QString::fromLatin1(kBookExtension));
    } catch (const std::exception& e) {
        DebugLog("HandleServerSwitches", e.what());
    }
    return true;
}

} // namespace wdx
