/*
 * Parses a reply into a small tree of names, text and children, and offers lookups on it. Parsing
 * runs in one pass with a stack of open elements, and errors raised here or by the reader end in
 * the same exception. Attributes and namespace prefixes are not kept. The lookups return pointers
 * into the tree, which are valid only while it lives unchanged.
 */
#include "s3/replies/s3_xml.h"

#include <QXmlStreamReader>

namespace halvane {

namespace {

// S3 replies nest a few levels; a deeper one is refused before its tree could exhaust the stack
// of the recursive walks below.
constexpr qsizetype kMaxDepth = 64;

// Walks depth first, so results come in document order, and the starting element itself is not
// tested. With firstOnly, the check at the top of the loop ends all open levels once something is
// found.
void collect(const XmlElement &element, QStringView name, QList<const XmlElement *> &out, bool firstOnly)
{
    for (const XmlElement &child : element.children) {
        if (firstOnly && !out.isEmpty())
            return;
        if (child.name == name)
            out.append(&child);
        collect(child, name, out, firstOnly);
    }
}

// An element's own text comes before that of its children, whatever their order in the reply.
void appendText(const XmlElement &element, QString &out)
{
    // Text and child elements interleave in a mixed element; S3 replies have none that matter.
    out += element.ownText;
    for (const XmlElement &child : element.children)
        appendText(child, out);
}

} // namespace

// Looks at direct children only and returns the first match, so later duplicates are ignored.
const XmlElement *XmlElement::child(QStringView childName) const
{
    for (const XmlElement &c : children) {
        if (c.name == childName)
            return &c;
    }
    return nullptr;
}

QList<const XmlElement *> XmlElement::descendants(QStringView elementName) const
{
    QList<const XmlElement *> out;
    collect(*this, elementName, out, false);
    return out;
}

const XmlElement *XmlElement::firstDescendant(QStringView elementName) const
{
    QList<const XmlElement *> out;
    collect(*this, elementName, out, true);
    return out.isEmpty() ? nullptr : out.first();
}

QString XmlElement::text() const
{
    if (children.isEmpty())
        return ownText;
    QString out;
    appendText(*this, out);
    return out;
}

// An element that is present but empty gives an empty string; only a missing one gives no value.
std::optional<QString> XmlElement::childText(QStringView childName) const
{
    if (const XmlElement *c = child(childName))
        return c->text();
    return std::nullopt;
}

QString XmlElement::requiredChildText(QStringView childName) const
{
    if (const XmlElement *c = child(childName))
        return c->text();
    throw S3XmlMissingElementError(
        QStringLiteral("The reply has no %1 in %2").arg(childName.toString(), name));
}

XmlElement parseXml(const QByteArray &utf8)
{
    QXmlStreamReader reader(utf8);
    XmlElement root;
    // Holds the path from the root to the open element. Children are added only to the last entry,
    // so a list that reallocates never holds an element the stack still points to.
    QList<XmlElement *> stack;
    bool haveRoot = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (stack.isEmpty()) {
                if (haveRoot)
                    break; // a second root is reported by the reader as an error below
                haveRoot = true;
                root.name = reader.name().toString();
                stack.append(&root);
            } else {
                // The root counts as the first level, so 64 elements may be open and the 65th is
                // refused.
                if (stack.size() >= kMaxDepth) {
                    reader.raiseError(
                        QStringLiteral("The reply is nested deeper than %1 elements").arg(kMaxDepth));
                    break;
                }
                XmlElement *parent = stack.last();
                parent->children.append(XmlElement { reader.name().toString(), {}, {} });
                stack.append(&parent->children.last());
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // The reader reports an end only for an element it has opened, so the stack is not
            // empty here.
            stack.removeLast();
        } else if (token == QXmlStreamReader::Characters && !stack.isEmpty()) {
            // Appended, because text can arrive in several pieces. Whitespace between elements is
            // kept as well, which is why the number and date readers trim.
            stack.last()->ownText += reader.text();
        } else if (token == QXmlStreamReader::EntityReference) {
            // Undeclared entities stay unresolved rather than being fetched from anywhere.
            reader.raiseError(QStringLiteral("Unresolved entity reference"));
        }
    }
    if (reader.hasError())
        throw S3XmlParseError(QStringLiteral("%1 at line %2, column %3")
                                  .arg(reader.errorString())
                                  .arg(reader.lineNumber())
                                  .arg(reader.columnNumber()));
    if (!haveRoot)
        throw S3XmlParseError(QStringLiteral("The reply holds no XML element"));
    return root;
}

// A time ending in "Z" is read as UTC; one without a zone is taken as local time.
std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    QDateTime value = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!value.isValid())
        return std::nullopt;
    return value;
}

// Replaces the ampersand, both angle brackets and the double quote, which is enough for element
// text.
QString xmlEscape(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace halvane
