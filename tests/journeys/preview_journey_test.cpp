// Journey 5: previews in the assembled window. Files put into the bucket with awscli are opened
// from the listing as a user opens them: the picture shows, the text reads as stored and saves
// back, the video plays a frame; Left/Right and the arrows page through the folder's files,
// "Close preview" and Escape return to the listing it was opened from.
#include "journey_app.h"
#include "journey_steps.h"
#include "journey_steps_preview.h"

#include "shell/ui/window/root_window.h"
#include "support/aws_cli.h"
#include "support/shared_peer.h"
#include "support/swift_peer.h"
#include "support/test_env.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

TEST(Journeys, PreviewsAPictureATextAndAVideoAndPagesThroughTheFolder)
{
    SwiftS3Peer &peer = sharedPeer<SwiftS3Peer>();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("preview"));
    const QString dir = makeTempDir(QStringLiteral("fixtures"));
    const QByteArray text = "Halvane notes\nsecond line: ünïcode ✓\n";
    writeFile(dir + QStringLiteral("/notes.txt"), text);
    writeFile(dir + QStringLiteral("/picture.png"), twoColourPng());
    makeTestClip(dir, 20);
    for (const QString &name :
        { QStringLiteral("clip.mp4"), QStringLiteral("notes.txt"), QStringLiteral("picture.png") })
        ASSERT_EQ(runAws(peer,
                      { QStringLiteral("s3"), QStringLiteral("cp"), dir + u'/' + name,
                          QStringLiteral("s3://%1/%2").arg(bucket, name) })
                      .exitCode,
            0);
    // A folder of its own two files: a preview opened there pages through them alone.
    const QByteArray albumText = "the album's caption\n";
    writeFile(dir + QStringLiteral("/album/first.png"), twoColourPng());
    writeFile(dir + QStringLiteral("/album/second.txt"), albumText);
    ASSERT_EQ(runAws(peer,
                  { QStringLiteral("s3"), QStringLiteral("cp"), QStringLiteral("--recursive"),
                      dir + QStringLiteral("/album"), QStringLiteral("s3://%1/album/").arg(bucket) })
                  .exitCode,
        0);

    JourneyApp app;
    ASSERT_TRUE(acknowledgeSecureStorageNotice(app));
    ASSERT_TRUE(connectS3FromFirstScreen(app, peer, bucket));
    const QStringList files { QStringLiteral("album"), QStringLiteral("clip.mp4"),
        QStringLiteral("notes.txt"), QStringLiteral("picture.png") };
    ASSERT_TRUE(app.waitFor([&] {
        QStringList names = app.listingNames();
        names.sort();
        return names == files;
    })) << app.listingNames().join(u',').toStdString();

    // The picture, opened from its row.
    ASSERT_TRUE(app.clickRow(QStringLiteral("Entries"), QStringLiteral("picture.png")));
    ASSERT_TRUE(app.waitFor([&] { return app.location().startsWith(QLatin1String("/preview/")); }))
        << app.location().toStdString();
    QWidget *image = app.find(QStringLiteral("Image"));
    ASSERT_TRUE(image) << "no picture on the preview of picture.png";
    EXPECT_EQ(previewTitle(app), QStringLiteral("picture.png"));
    EXPECT_TRUE(showsTwoColourPicture(image));

    // Left: the text before it in the folder, as stored.
    ASSERT_TRUE(pressKey(app, Qt::Key_Left)) << "nothing has the keyboard focus on the preview";
    auto *editor = app.find<QTextEdit>(QStringLiteral("notes.txt"));
    ASSERT_TRUE(editor) << "Left did not reach notes.txt: " << previewTitle(app).toStdString();
    EXPECT_TRUE(app.waitFor([&] { return editor->toPlainText() == QString::fromUtf8(text); }))
        << editor->toPlainText().toStdString();
    EXPECT_EQ(previewTitle(app), QStringLiteral("notes.txt"));

    // "Edit", a line typed at the end, "Save": the bucket holds the new text.
    ASSERT_TRUE(app.click(QStringLiteral("Edit")));
    ASSERT_TRUE(app.waitFor([&] { return !editor->isReadOnly() && editor->hasFocus(); }));
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("added in the preview"));
    ASSERT_TRUE(app.click(QStringLiteral("Save")));
    const QByteArray saved = text + "added in the preview";
    EXPECT_TRUE(app.waitFor([&] { return editor->isReadOnly(); })) << "the save did not end";
    ProcessResult stored;
    EXPECT_TRUE(app.waitFor([&] {
        stored = runAws(peer,
            { QStringLiteral("s3"), QStringLiteral("cp"), QStringLiteral("s3://%1/notes.txt").arg(bucket),
                QStringLiteral("-") });
        return stored.out == saved;
    })) << stored.out.constData();

    // On a text page the keys move the cursor: the arrow button pages to the video.
    ASSERT_TRUE(app.click(QStringLiteral("Previous")));
    ASSERT_TRUE(app.waitFor([&] { return previewTitle(app) == QLatin1String("clip.mp4"); }))
        << previewTitle(app).toStdString();
    auto *time = app.find<QLabel>(QStringLiteral("Position and duration"));
    ASSERT_TRUE(time);
    // It plays: the position moves past its first second of twenty.
    EXPECT_TRUE(app.waitFor([&] {
        const QString t = time->text();
        return t.endsWith(QLatin1String(" / 00:20")) && !t.startsWith(QLatin1String("00:00"));
    })) << time->text().toStdString();
    QWidget *video = app.find(QStringLiteral("Video"));
    ASSERT_TRUE(video);
    int lit = 0;
    ASSERT_TRUE(app.waitFor([&] {
        lit = litPoints(video);
        return lit > 100;
    })) << "the picture of the clip did not show: "
        << lit;

    // Right: back to the text, then the visible control leaves the preview for the listing.
    ASSERT_TRUE(pressKey(app, Qt::Key_Right));
    EXPECT_TRUE(app.waitFor([&] { return previewTitle(app) == QLatin1String("notes.txt"); }))
        << previewTitle(app).toStdString();
    // The video left behind does not play on unseen: back on its page it waits, paused.
    ASSERT_TRUE(app.click(QStringLiteral("Previous")));
    ASSERT_TRUE(app.waitFor([&] { return previewTitle(app) == QLatin1String("clip.mp4"); }));
    EXPECT_TRUE(app.find(QStringLiteral("Play"), 10000)) << "the video played on while another page showed";
    ASSERT_TRUE(app.click(QStringLiteral("Close preview")));
    ASSERT_TRUE(app.waitFor([&] { return app.location() == QLatin1String("/"); }))
        << app.location().toStdString();
    // The listing the preview was opened from shows the saved text's size.
    const QString savedSize = QStringLiteral("%1 B").arg(saved.size());
    EXPECT_TRUE(app.waitFor(
        [&] {
            auto *view = app.find<QAbstractItemView>(QStringLiteral("Entries"), 1000);
            for (int i = 0; view && i < view->model()->rowCount(); ++i) {
                const QModelIndex row = view->model()->index(i, 0);
                if (row.data(Qt::DisplayRole).toString() == QLatin1String("notes.txt"))
                    return row.data(Qt::AccessibleDescriptionRole).toString().contains(savedSize);
            }
            return false;
        },
        10000))
        << "the listing kept the size from before the save";
    // The keyboard is back on the listing the preview was opened from.
    EXPECT_TRUE(app.waitFor(
        [&] {
            QWidget *focus = QApplication::focusWidget();
            return focus && focus->accessibleName() == QLatin1String("Entries");
        },
        10000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    QStringList names = app.listingNames();
    names.sort();
    EXPECT_EQ(names, files);

    // Opened again, the text is the saved one; Escape closes it.
    ASSERT_TRUE(app.clickRow(QStringLiteral("Entries"), QStringLiteral("notes.txt")));
    auto *again = app.find<QTextEdit>(QStringLiteral("notes.txt"));
    ASSERT_TRUE(again);
    EXPECT_TRUE(app.waitFor([&] { return again->toPlainText() == QString::fromUtf8(saved); }))
        << again->toPlainText().toStdString();
    ASSERT_TRUE(pressKey(app, Qt::Key_Escape));
    ASSERT_TRUE(app.waitFor([&] { return app.location() == QLatin1String("/"); }))
        << app.location().toStdString();

    // In the folder, the preview moves between that folder's files and goes back to it.
    ASSERT_TRUE(app.clickRow(QStringLiteral("Entries"), QStringLiteral("album")));
    const QStringList album { QStringLiteral("first.png"), QStringLiteral("second.txt") };
    ASSERT_TRUE(app.waitFor([&] { return app.listingNames() == album; }))
        << app.listingNames().join(u',').toStdString();
    const QString albumLocation = app.location();
    ASSERT_TRUE(app.clickRow(QStringLiteral("Entries"), QStringLiteral("first.png")));
    image = app.find(QStringLiteral("Image"));
    ASSERT_TRUE(image) << previewTitle(app).toStdString();
    EXPECT_TRUE(showsTwoColourPicture(image));
    EXPECT_FALSE(app.find(QStringLiteral("Previous"), 1000))
        << "the folder's first file has nothing before it";
    ASSERT_TRUE(pressKey(app, Qt::Key_Right));
    auto *caption = app.find<QTextEdit>(QStringLiteral("second.txt"));
    ASSERT_TRUE(caption) << previewTitle(app).toStdString();
    EXPECT_TRUE(app.waitFor([&] { return caption->toPlainText() == QString::fromUtf8(albumText); }));
    EXPECT_FALSE(app.find(QStringLiteral("Next"), 1000)) << "the folder's last file has nothing after it";
    ASSERT_TRUE(app.click(QStringLiteral("Close preview")));
    EXPECT_TRUE(app.waitFor([&] { return app.location() == albumLocation; })) << app.location().toStdString();
    EXPECT_EQ(app.listingNames(), album);
}
