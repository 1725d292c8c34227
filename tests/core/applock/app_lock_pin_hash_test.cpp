/*
 * Checks that a PIN hash accepts its own PIN and nothing else, that damaged records are refused,
 * and that PINs stored as plain text still work. The tests make a record with hashAppLockPin, pass
 * it on or alter it, and hand it to verifyAppLockPin and appLockPinLength.
 */
#include "core/applock/app_lock_pin_hash.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace halvane;

TEST(AppLockPinHash, VerifiesOnlyTheSamePin)
{
    const QString stored = hashAppLockPin(QStringLiteral("024680"));
    EXPECT_TRUE(isHashedAppLockPin(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("024680")));
    EXPECT_TRUE(verifyAppLockPin(QStringLiteral("024680"), stored));
    // A changed last digit, one digit short, one too many, nothing at all, and a changed first
    // digit.
    for (const char *other : { "024681", "02468", "0246800", "", "124680" })
        EXPECT_FALSE(verifyAppLockPin(QString::fromLatin1(other), stored)) << other;
    // The length can be read from the record without knowing the PIN.
    EXPECT_EQ(appLockPinLength(stored), 6);
}

TEST(AppLockPinHash, SaltMakesEveryHashDifferent)
{
    const QString a = hashAppLockPin(QStringLiteral("1234"));
    const QString b = hashAppLockPin(QStringLiteral("1234"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(verifyAppLockPin(QStringLiteral("1234"), b));
    EXPECT_EQ(appLockPinLength(a), 4);
}

TEST(AppLockPinHash, TamperedOrMalformedRecordsNeverMatch)
{
    const QString stored = hashAppLockPin(QStringLiteral("777777"));
    QStringList parts = stored.split(QLatin1Char('$'));
    ASSERT_EQ(parts.size(), 7);
    // Works on a copy of the fields, so each record differs from the valid one in a single place.
    const auto with = [&](int index, const QString &value) {
        QStringList changed = parts;
        changed[index] = value;
        return changed.join(QLatin1Char('$'));
    };
    const QStringList broken {
        QStringLiteral("scrypt$"),
        QStringLiteral("scrypt$16384$8$1$6$c2FsdA$"),
        with(1, QStringLiteral("1073741824")), // would ask for a huge memory block
        with(1, QStringLiteral("1000")), // not a power of two
        with(2, QStringLiteral("0")),
        with(4, QStringLiteral("x")),
        with(5, QStringLiteral("!!!")),
        with(6, parts[6].left(10)),
        with(6, parts[5]),
        stored + QStringLiteral("$extra"),
    };
    for (const QString &record : broken) {
        // The right PIN is used, so only the damage can cause the refusal. The record must still
        // count as hashed; otherwise it would be compared as a plain text PIN.
        EXPECT_FALSE(verifyAppLockPin(QStringLiteral("777777"), record)) << record.toStdString();
        EXPECT_TRUE(isHashedAppLockPin(record));
    }
    // The last field is wrong while the others are intact, and still the length is 0: it is
    // reported only for a valid record.
    EXPECT_EQ(appLockPinLength(with(6, parts[5])), 0);
}

TEST(AppLockPinHash, PinStoredBeforeHashingStillVerifies)
{
    // Text that isn't in the hashed form is compared directly, and its own length is the PIN
    // length.
    EXPECT_FALSE(isHashedAppLockPin(QStringLiteral("135790")));
    EXPECT_TRUE(verifyAppLockPin(QStringLiteral("135790"), QStringLiteral("135790")));
    EXPECT_FALSE(verifyAppLockPin(QStringLiteral("135791"), QStringLiteral("135790")));
    EXPECT_EQ(appLockPinLength(QStringLiteral("1357")), 4);
}
