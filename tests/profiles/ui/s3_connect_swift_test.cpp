// The S3 connect form end to end against Swift's S3 layer, which checks signatures for real.
#include "core/settings/in_memory_secure_backend.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_store.h"
#include "profiles/ui/form_text_field.h"
#include "profiles/ui/list/connections_page_state.h"
#include "profiles/ui/s3/bucket_chooser_dialog.h"
#include "profiles/ui/s3/s3_connect_form.h"
#include "profiles/ui/s3/s3_connect_form_state.h"
#include "recording_host.h"
#include "support/shared_peer.h"
#include "support/swift_peer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// The peer is a reference the fixture does not own, so buckets made by one test may still be there
// in the next. The recorder, state and controller belong to a single test.
class SwiftConnectForm : public ::testing::Test
{
protected:
    // The exact counts of stored profiles below depend on this fresh backend.
    void SetUp() override { setSecureBackend(std::make_shared<InMemorySecureBackend>()); }

    SwiftS3Peer &peer = sharedPeer<SwiftS3Peer>();
    RecordingHost recorded;
    ProfileState state;
    ProfileController controller { state };

    // Key id and endpoint come from the peer, so a test varies just the secret and the bucket.
    void fill(S3ConnectForm &form, const QString &secret, const QString &bucket)
    {
        form.keyIdField()->setText(peer.accessKey());
        form.secretField()->setText(secret);
        form.endpointField()->setText(peer.endpoint());
        form.bucketField()->setText(bucket);
        form.termsCheckbox()->setChecked(true);
    }
};

} // namespace

TEST_F(SwiftConnectForm, AWrongSecretIsShownAndTheRightOneConnectsAndOpensTheRoot)
{
    const QString bucket = peer.createUniqueBucket(QStringLiteral("connect"));
    S3ConnectForm form(std::nullopt, recorded.host(&controller));
    // The bucket exists and the key id is right, leaving the secret as the one reason for the
    // refusal.
    fill(form, QStringLiteral("wrong-secret-text"), bucket);
    awaitFuture(form.connectS3FromForm());
    ASSERT_TRUE(form.bucketField()->message().has_value());
    // Either the S3 error code or a text that mentions the signature is accepted, so the check
    // does not hang on one wording.
    EXPECT_TRUE(form.bucketField()->message()->contains(QStringLiteral("SignatureDoesNotMatch"))
        || form.bucketField()->message()->contains(QStringLiteral("signature")))
        << form.bucketField()->message()->toStdString();
    EXPECT_FALSE(form.bucketField()->message()->contains(QStringLiteral("wrong-secret-text")));
    EXPECT_FALSE(state.current().has_value());
    // A failed attempt must leave no trace: no current profile and nothing in the store.
    EXPECT_TRUE(ProfileStore().listStoredProfiles().isEmpty());

    // The same form is submitted again with just the secret replaced, which also tests recovery
    // after an error.
    form.secretField()->setText(peer.secretKey());
    awaitFuture(form.connectS3FromForm());
    // The earlier text went with the new attempt.
    EXPECT_FALSE(form.bucketField()->message().has_value());
    // The root route may be pushed after the connect future has finished, so the test keeps the
    // event loop running for up to ten seconds.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return recorded.routeNames().contains(QStringLiteral("go /")); }, 10000));
    ASSERT_TRUE(state.current().has_value());
    EXPECT_EQ(state.current()->bucketName, bucket);
    EXPECT_EQ(state.current()->nativeMount, true);
    const QList<StorageProfile> stored = ProfileStore().listStoredProfiles();
    ASSERT_EQ(stored.size(), 1);
    // The stored and the current profile are matched by identity, not field by field.
    EXPECT_EQ(profileId(stored.first()), profileId(*state.current()));
    EXPECT_EQ(recorded.overlays.size(), recorded.hiddenOverlays);

    // The connections page lists the bucket as the current connection.
    ConnectionsPageState page(recorded.host(&controller));
    ASSERT_EQ(page.rows().size(), 1);
    EXPECT_EQ(connectionRowTitle(page.rows().first()), bucket);
    EXPECT_TRUE(page.isCurrent(page.rows().first()));
}

TEST_F(SwiftConnectForm, ImportAllStoresOneProfilePerBucketAndKeepsAStoredOne)
{
    QStringList buckets;
    for (int i = 0; i < 3; ++i)
        buckets << peer.createUniqueBucket(QStringLiteral("import"));
    // One of them is stored already, under a custom name.
    StorageProfile known(buckets[1], peer.accessKey(), peer.secretKey(), peer.endpoint());
    // The known profile goes through the same normalisation as typed values, so it is built the
    // way the form builds its own.
    known = profileFromConnectForm({ { "keyId", known.keyId }, { "applicationKey", known.applicationKey },
        { "endpoint", known.endpoint }, { "bucketName", known.bucketName } });
    // The form would set soft delete to false; it is unset here, so the stored profile is not a
    // plain copy of what an import makes.
    known.softDeleteEnabled.reset();
    known.profileName = QStringLiteral("Kept");
    // The endpoint is split into host and port before storing, as the checks on stored profiles
    // expect of this one too.
    awaitFuture(controller.addProfilesToStore({ parseEndpointIntoProfile(known) }));

    S3ConnectForm form(std::nullopt, recorded.host(&controller));
    // Listing buckets needs the credentials and the endpoint but no bucket, so that field stays
    // empty.
    fill(form, peer.secretKey(), QString());
    QSignalSpy opened(&form, &S3ConnectForm::dialogOpened);
    awaitFuture(form.listBucketsForConnectForm());
    ASSERT_EQ(opened.size(), 1);
    auto *chooser = qobject_cast<BucketChooserDialog *>(opened.at(0).at(0).value<QWidget *>());
    ASSERT_NE(chooser, nullptr);
    QStringList listed;
    for (int i = 0; i < chooser->bucketList()->count(); ++i)
        listed << chooser->bucketList()->itemText(i);
    // Membership is tested, not equality, because the shared peer may hold buckets from other
    // tests.
    for (const QString &bucket : buckets)
        EXPECT_TRUE(listed.contains(bucket)) << bucket.toStdString();

    // Import all of exactly our three buckets.
    BucketChooserDialog three(buckets, form.state());
    // This second chooser is given exactly three names but works on the form's own state, so the
    // import uses the credentials typed above.
    QSignalSpy imported(&three, &BucketChooserDialog::imported);
    three.importAllBuckets();
    // wait() counts an emission that comes after it is called, so the import has to finish from
    // the event loop, not inside importAllBuckets().
    ASSERT_TRUE(imported.wait(20000));
    // The count is 3 although one bucket was stored before, and the store below also holds 3, so
    // the known one was not duplicated.
    EXPECT_EQ(imported.at(0).at(0).toInt(), 3);
    EXPECT_TRUE(recorded.toasts.contains(QStringLiteral("Imported 3 bucket(s)")));
    // Importing is not choosing: no bucket is picked and the form's bucket field stays empty.
    EXPECT_FALSE(three.chosenBucket().has_value());
    EXPECT_TRUE(form.bucketField()->text().isEmpty());

    const QList<StorageProfile> stored = ProfileStore().listStoredProfiles();
    ASSERT_EQ(stored.size(), 3);
    QStringList storedBuckets;
    for (const StorageProfile &profile : stored) {
        storedBuckets << profile.bucketName;
        EXPECT_EQ(profile.keyId, peer.accessKey());
        EXPECT_EQ(profile.host, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(profile.port, peer.port());
        // A name is expected on the second bucket alone: the import neither wiped the one stored
        // earlier nor gave names to the new profiles.
        EXPECT_EQ(profile.profileName.has_value(), profile.bucketName == buckets[1]);
    }
    // Both lists are sorted because the order of the stored profiles is not part of what is
    // tested.
    storedBuckets.sort();
    QStringList expected = buckets;
    expected.sort();
    EXPECT_EQ(storedBuckets, expected);
    chooser->close();
}
