// The icon "parcelon" that the menu entry, the file-manager actions and the autostart entry name
// is installed in the user's hicolor icon theme with the menu entry, at the theme's sizes.
#include "explorer/host/shell_integration.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>

#include "test_env.h"

namespace {

TEST(ShellIcon, TheMenuEntryComesWithItsIconInHicolor)
{
    TempEnv env;
    ASSERT_TRUE(shell::WriteStartMenuEntry());
    QFile entry(shell::ApplicationsFolder() + "/parcelon.desktop");
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains("\nIcon=parcelon\n"));
    for (int size : {16, 22, 24, 32, 48, 64}) {
        const QString file = env.Path(QString("home/.local/share/icons/hicolor/%1x%1/apps/parcelon.png").arg(size));
        EXPECT_EQ(shell::IconFile(size), file);
        const QImage picture(file);
        ASSERT_FALSE(picture.isNull()) << file.toStdString();
        EXPECT_EQ(picture.size(), QSize(size, size)) << file.toStdString();
    }
    // An entry written before the icon existed still gets it at the next start.
    QFile::remove(shell::IconFile(48));
    ASSERT_TRUE(shell::WriteStartMenuEntry());
    EXPECT_TRUE(QFileInfo::exists(shell::IconFile(48)));
}

}  // namespace
