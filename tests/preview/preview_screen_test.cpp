// Preview windows on screens of a given size (a child process each, as the screen is fixed
// when a process starts): where the window fits beside the main window it opens there;
// where it does not, it is moved and shortened into the screen's available area.
#include "child_preview.h"
#include "mainwindow/window1.h"
#include "preview/tag_list_view.h"
#include "preview/win_drawer.h"
#include "test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr char kFileVariable[] = "TRV_PREVIEW_SCREEN_FILE";

void printRect(const char *name, const QRect &r)
{
    std::printf("%s: %d %d %d %d\n", name, r.x(), r.y(), r.width(), r.height());
}

// The child: previews the file named in the environment and reports the windows' places.
TEST(PreviewScreenChild, PreviewsOneFile)
{
    const QString path = qEnvironmentVariable(kFileVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of PreviewScreen's tests";
    testsupport::TempDir temp;
    winDrawer *d = previewAsOnlyFile(path, temp.path());
    ASSERT_NE(d, nullptr);
    printRect("main", Window1::instance()->frameGeometry());
    std::printf("main width: %d\n", Window1::instance()->width());
    printRect("preview", d->frameGeometry());
    std::printf("content height: %d\n", d->contentSize().height());
    printRect("viewer", d->ImageWell1()->isVisible() ? d->ImageWell1()->geometry() : QRect());
    printRect("fields", d->sfTag()->geometry());
    printRect("list", d->ListBox1()->geometry());
    for (const QLabel *notice : {d->lblffmpeg(), d->lblraw(), d->lblpicture()})
        if (notice->isVisible()) {
            printRect("notice", notice->geometry());
            std::printf("notice needs: %d\n", notice->heightForWidth(notice->width()));
        }
    std::fflush(stdout);
}

struct Places {
    QRect main, preview, viewer, fields, list, notice;
    int mainWidth = 0, contentHeight = 0, noticeNeeds = 0;
    QString output;
};

Places previewOnScreen(const QString &file, QSize screen)
{
    Places p;
    p.output = runChildTest(QStringLiteral("PreviewScreenChild.PreviewsOneFile"), kFileVariable, file, screen);
    auto rect = [&](const char *name) {
        const QStringList n = reportedValue(p.output, QLatin1String(name)).split(QLatin1Char(' '));
        return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
    };
    p.main = rect("main");
    p.preview = rect("preview");
    p.viewer = rect("viewer");
    p.fields = rect("fields");
    p.list = rect("list");
    p.notice = rect("notice");
    p.noticeNeeds = reportedValue(p.output, QStringLiteral("notice needs")).toInt();
    p.mainWidth = reportedValue(p.output, QStringLiteral("main width")).toInt();
    p.contentHeight = reportedValue(p.output, QStringLiteral("content height")).toInt();
    return p;
}

// The notice that stands in place of the picture shows every line, with the fields and the
// list below it and the list ending 20 above the bottom of the window.
void expectUnderTheNotice(const Places &p)
{
    ASSERT_FALSE(p.notice.isNull());
    EXPECT_EQ(p.notice.topLeft(), QPoint(96, 20));
    EXPECT_GE(p.notice.height(), p.noticeNeeds);
    EXPECT_GT(p.noticeNeeds, 0);
    EXPECT_EQ(p.fields.top(), p.notice.bottom() + 1 + 12);
    EXPECT_EQ(p.list.top(), p.fields.top() + 38);
    EXPECT_EQ(p.list.bottom() + 1, p.contentHeight - 20) << "the list ends above the bottom edge";
    EXPECT_GT(p.list.height(), 100);
}

class PreviewScreen : public ::testing::Test {
protected:
    // A file no decoder reads (the window has no picture, and a notice says why) and an
    // upright photo.
    QString noPicture() const
    {
        const QString path = files.file("notes.jpg");
        EXPECT_TRUE(testsupport::writeFile(path, "no picture"));
        return path;
    }
    QString portrait() const
    {
        const QString path = files.file("portrait.jpg");
        EXPECT_TRUE(testsupport::makeJpeg(path, 400, 600));
        return path;
    }
    testsupport::TempDir files;
};

TEST_F(PreviewScreen, BesideTheMainWindowWhereItFits)
{
    const Places p = previewOnScreen(noPicture(), QSize(2560, 1600));
    SCOPED_TRACE(p.output.toStdString());
    ASSERT_FALSE(p.main.isNull());
    EXPECT_EQ(p.preview.topLeft(), QPoint(p.main.left() + p.mainWidth + 10, p.main.top()));
    EXPECT_EQ(p.contentHeight, 700);
    expectUnderTheNotice(p);

    const Places tall = previewOnScreen(portrait(), QSize(2560, 1600));
    SCOPED_TRACE(tall.output.toStdString());
    EXPECT_EQ(tall.viewer.height(), 600) << "the picture is narrower than the viewer: not reduced";
    EXPECT_EQ(tall.contentHeight, 910);
}

TEST_F(PreviewScreen, MovedAndShortenedIntoASmallScreen)
{
    const QRect screen(0, 0, 1024, 700);
    const Places p = previewOnScreen(noPicture(), screen.size());
    SCOPED_TRACE(p.output.toStdString());
    ASSERT_FALSE(p.preview.isNull());
    EXPECT_TRUE(screen.contains(p.preview)) << "nothing off the screen";
    EXPECT_EQ(p.preview.right(), screen.right()) << "moved left just far enough";
    EXPECT_EQ(p.list.width(), 420) << "as wide as ever";
    EXPECT_EQ(p.preview.top(), p.main.top());
    EXPECT_EQ(p.preview.height(), screen.height()) << "shortened to the screen";
    expectUnderTheNotice(p);

    // A tall picture is reduced so that the list keeps its laid-out height below it.
    const Places tall = previewOnScreen(portrait(), screen.size());
    SCOPED_TRACE(tall.output.toStdString());
    EXPECT_TRUE(screen.contains(tall.preview));
    EXPECT_EQ(tall.viewer.height() + 310, tall.contentHeight);
    EXPECT_EQ(tall.fields.top(), tall.viewer.height() + 32);
    EXPECT_EQ(tall.list.top(), tall.viewer.height() + 70);
    EXPECT_EQ(tall.list.height(), 220);
}

} // namespace
