// A failed settings write is told to the user once per run of failures.
#include "common/SettingsSaveNotice.h"
#include "common/BaseForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include "support/TmpfsMount.h"

namespace {

using namespace wdx;

TEST(SettingsSaveNotice, OneMessagePerRunOfFailedWrites) {
    struct Case {
        std::vector<bool> writes;
        size_t messages;
    };
    // With {true, false, false, true, true, false}, the failures at the second and third writes
    // form one run and the last failure starts another, so two messages.
    const Case cases[] = {
        {{true, true}, 0},
        {{false}, 1},
        {{false, false, false}, 1},
        {{false, true, false}, 2},
        {{true, false, false, true, true, false}, 2},
    };
    Tfm_BaseForm owner;
    for (const Case& c : cases) {
        // Each case starts with a successful write so that a run of failures left by the previous
        // case cannot swallow this case's first message.
        NoticeSettingsWrite(&owner, true); // no run of failures before the case
        MessageBoxRecorder boxes;
        for (const bool written : c.writes)
            EXPECT_EQ(NoticeSettingsWrite(&owner, written), written);
        ASSERT_EQ(boxes.Requests().size(), c.messages) << c.writes.size();
        for (const MessageBoxRequest& box : boxes.Requests()) {
            EXPECT_EQ(box.text, QStringLiteral("不能保存设置，请确定磁盘是否已满或设置目录是否可写。"));
            EXPECT_EQ(box.owner, &owner);
        }
    }
}

TEST(SettingsSaveNotice, AFormSavingOnAFullDiskTellsTheUserOnce) {
    // This is opened only to learn where the user-scope INI file lives, so the memory file system
    // can be mounted over that folder.
    const QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("WDXReader3"),
                          QStringLiteral("WDXReader3"));
    // The test program's private config folder, never the user's.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"));
    const QString folder = QFileInfo(store.fileName()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    // The program key is process-wide, so it is saved here and put back on every way out of the
    // test.
    const QString savedKey = ProgramSettingsKey();
    SetProgramSettingsKey(QStringLiteral("Software\\WDXReader3"));
    Tfm_BaseForm form;
    MessageBoxRecorder boxes;
    {
        test::TmpfsMount disk(QFile::encodeName(folder).toStdString());
        // WDX_REQUIRE_MOUNT can end the test when no mount is possible, so the key is restored
        // before it.
        if (!disk.Mounted()) SetProgramSettingsKey(savedKey);
        WDX_REQUIRE_MOUNT(disk);
        ASSERT_TRUE(form.WriteSettingInteger(QStringLiteral("FackColor-WDXReader3"), 1));
        // The first write had room; after the fill only 4096 bytes remain, so both writes below
        // fail as one run.
        ASSERT_TRUE(disk.Fill(4096));
        EXPECT_FALSE(form.WriteSettingInteger(QStringLiteral("FackColor-WDXReader3"), 2));
        EXPECT_FALSE(form.WriteSettingString(QStringLiteral("Text"), QString(9000, QChar(u'x'))));
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_EQ(boxes.LastText(), SettingsNotSavedText());
        EXPECT_EQ(boxes.Requests().front().owner, &form);
    }
    // Space again: the write goes through without a word.
    EXPECT_TRUE(form.WriteSettingInteger(QStringLiteral("FackColor-WDXReader3"), 3));
    // A successful write ends the run without adding a message.
    EXPECT_EQ(boxes.Requests().size(), 1u);
    SetProgramSettingsKey(savedKey);
}

} // namespace
