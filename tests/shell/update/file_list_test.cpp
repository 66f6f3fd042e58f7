// The file-list difference and the check of listed paths.
#include "shell/update/file_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keel::shell {
namespace {

using Paths = std::vector<std::string>;

TEST(FileListDifference, Cases) {
    struct Case {
        const char* name;
        std::string newer, older;
        Paths fetch;
    };
    const Case cases[] = {
        {"unchanged entries stay", "a|1\nb|2\n", "a|1\nb|2\n", {}},
        {"a changed tag or a new path is fetched, in the newer order", "c|3\na|9\nb|2\n",
         "a|1\nb|2\n", {"c", "a"}},
        {"tags are case-sensitive", "a|ABC\n", "a|abc\n", {"a"}},
        {"the older list's first occurrence decides", "a|1\nb|1\n", "a|1\na|2\nb|2\nb|1\n", {"b"}},
        {"an empty older list fetches every entry of two fields", "a|1\n\nnofield\nb|2|x\n", "",
         {"a", "b"}},
        {"a path listed twice in the newer list is fetched twice", "a|1\nb|2\na|3\n", "", {"a", "b", "a"}},
        {"a carriage return stays in the tag", "a|1\r\n", "a|1\n", {"a"}},
        {"paths only in the older list are left alone", "a|1\n", "a|1\nold|5\n", {}},
        {"older lines without two fields are skipped", "a|1\n", "a\na|1\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileListDifference(c.newer, c.older), c.fetch);
    }
}

TEST(RefuseListPath, RefusesPathsThatLeaveTheFolder) {
    const std::string refused[] = {"",       "/etc/passwd", "../up",  "a/../../b", "a/./b",
                                   "a//b",   "a/",          ".",      "C:/x",      "a\\b",
                                   std::string("a\0b", 3),  std::string(256, 'n'),
                                   "d/" + std::string(256, 'n')};
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(RefuseListPath(path).has_value());
    }
    const std::string allowed[] = {"data/ui", "Android/Android", "a/b/c.bundle", "..hidden", "a.b",
                                   std::string(255, 'n')};
    for (const std::string& path : allowed) {
        SCOPED_TRACE(path);
        EXPECT_EQ(RefuseListPath(path), std::nullopt);
    }
}

}  // namespace
}  // namespace keel::shell
