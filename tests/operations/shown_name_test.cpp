// Proper case is for showing names written wholly in capitals; any name with a small letter is
// shown as stored (on a case-sensitive system another spelling names another file).
#include "operations/core/shown_name.h"

#include <gtest/gtest.h>

TEST(ShownName, ProperCaseOnlyForNamesWhollyInCapitals)
{
    const struct {
        const char* stored;
        const char* file;  // ShownFileName
        const char* path;  // ShownPath
    } cases[] = {
        {"README.TXT", "Readme.txt", "Readme.Txt"},
        {"READ_ME.TXT", "Read_Me.txt", "Read_Me.Txt"},
        {"libQt6Widgets.so.6", "libQt6Widgets.so.6", "libQt6Widgets.so.6"},
        {"py/site-packages/", "py/site-packages/", "py/site-packages/"},
        {"DOCS\\OLD.V2\\NOTES", "Docs\\Old.V2\\Notes", "Docs\\Old.V2\\Notes"},
        {"MAKEFILE", "Makefile", "Makefile"},
        {".PROFILE", ".Profile", ".Profile"},
        {"CAFÉ.TXT", "Café.txt", "Café.Txt"},
        {"O'NEIL.DOC", "O'neil.doc", "O'neil.Doc"},
        {"café.TXT", "café.TXT", "café.TXT"},  // a small letter outside ASCII counts too
        {"12345.678", "12345.678", "12345.678"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShownFileName(c.stored), c.file) << c.stored;
        EXPECT_EQ(ShownPath(c.stored), c.path) << c.stored;
    }
}
