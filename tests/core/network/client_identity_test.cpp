#include "core/settings/app_settings.h"
#include "core/update/app_version.h"
#include "core/network/client_identity.h"
#include "core/settings/preferences_store.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace halvane;

namespace {

class ClientIdentityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_settings.loadAppSettings(
            PreferencesStore::open(test::makeTempDir() + QStringLiteral("/prefs.json")));
        AppSettings::setInstance(&m_settings);
    }

    void TearDown() override
    {
        AppSettings::setInstance(nullptr);
        setExternalProfileQuery({});
    }

    AppSettings m_settings;
};

} // namespace

TEST_F(ClientIdentityTest, ProductVersionAndSystem)
{
    const QString plain = QStringLiteral("Halvane/") + appVersion() + QStringLiteral(" (Linux)");
    EXPECT_EQ(clientIdentityString(), plain);
    EXPECT_EQ(clientIdentityString(true), plain + QStringLiteral("/lib"));
}

TEST_F(ClientIdentityTest, CustomUserAgentOnlyForExternalProfiles)
{
    m_settings.setCustomUserAgent(QStringLiteral("MyAgent 7"));
    bool external = false;
    setExternalProfileQuery([&external] { return external; });

    // A hosted profile (or none) ignores the setting.
    EXPECT_TRUE(clientIdentityString().startsWith(QLatin1String("Halvane/")));

    external = true;
    EXPECT_EQ(clientIdentityString(), QStringLiteral("MyAgent 7"));
    EXPECT_EQ(clientIdentityString(true), QStringLiteral("MyAgent 7"));

    m_settings.setCustomUserAgent(std::nullopt);
    EXPECT_TRUE(clientIdentityString().endsWith(QLatin1String(" (Linux)")));
}

TEST_F(ClientIdentityTest, NoQueryMeansNotExternal)
{
    m_settings.setCustomUserAgent(QStringLiteral("MyAgent 7"));
    EXPECT_FALSE(isExternalProfile());
    EXPECT_NE(clientIdentityString(), QStringLiteral("MyAgent 7"));
}
