#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace halvane {

// A field check: nothing when the value passes, else the message to show under the field.
using FieldValidator = std::function<std::optional<QString>(const QString &value)>;

std::optional<QString> requiredValidator(const QString &value);
std::optional<QString> emailValidator(const QString &value);
std::optional<QString> portValidator(const QString &value);
std::optional<QString> optionalIntegerValidator(const QString &value);
// The first message of the validators, in order; an empty list accepts everything.
FieldValidator composeValidators(QList<FieldValidator> validators);

// One field of an rclone back end's connect form: the rclone option it fills.
struct RcloneBackendField
{
    QString parameter;
    QString label;
    bool obscured = false;
    std::optional<QString> initialValue;
    QList<FieldValidator> validators;

    std::optional<QString> validate(const QString &value) const;
};

// The form of each back-end type that signs in through a form, fields in order.
namespace RcloneBackendOptionTable {
bool contains(const QString &type);
// Empty for a type without a form.
QList<RcloneBackendField> fields(const QString &type);
} // namespace RcloneBackendOptionTable

// The parameters of a new remote from what the form holds (parameter to text, absent for a
// field never filled in): the type's fixed extras added, absent values dropped.
QMap<QString, QString> backendFormParameters(
    const QString &type, const QMap<QString, std::optional<QString>> &values);

// Four characters from a-z and 0-9: the suffix of a new remote's name ("drive_x7k2").
QString randomRemoteSuffix();

} // namespace halvane
