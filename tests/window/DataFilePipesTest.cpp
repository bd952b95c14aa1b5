// Pipes in place of the reader's data files (the address and search histories, the reading positions,
// the library list, the settings): the start goes on to the first page and the library is read, since a
// data file is opened without waiting and read only when it is a regular file.
#include "WindowFixture.h"

#include "library/LibraryBooks.h"
#include "window/LibraryWindow.h"
#include "window/ReadingPosition.h"
#include "window/RecentFiles.h"

#include <QComboBox>

#include <filesystem>
#include <sys/stat.h>

using namespace wdx;
using namespace wdx::test;

class DataFilePipes : public WindowFixture {};

TEST_F(DataFilePipes, PipesInPlaceOfDataFilesDoNotHoldUpTheStart) {
    const std::string book = WriteSmallBook(dir.File("books/a.wdx"), "甲书", "某人", {}, "<p>FIRST PAGE</p>");
    ASSERT_FALSE(book.empty());
    std::vector<std::string> pipes = {Home(kRecentURLsFileName),
                                      Home(kSearchKeyFileName),
                                      Home(TReadingPosition::kFileName),
                                      Home(Tfm_Library::kFileName),
                                      dir.File("config/WDXReader3/WDXReader3.ini"),
                                      dir.File("config/WDXReader3.ini")};
    std::filesystem::create_directories(dir.File("config/WDXReader3"));
    for (const std::string& pipe : pipes)
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << pipe;

    Start({QString::fromStdString(book)});
    EXPECT_TRUE(WaitText("FIRST PAGE")) << Text().toStdString();
    // The library list is read once the first page is shown.
    EXPECT_TRUE(WaitUntil([&] { return window->fm_Library->Loaded(); }));
    // Nothing was read from a pipe: the histories are empty.
    EXPECT_EQ(window->cbb_Key->count(), 0);
}
