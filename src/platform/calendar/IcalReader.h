#pragma once

#include <QByteArray>
#include <libical/ical.h>

// libical's parser, made to keep what other programs write that it would
// drop: a property with an empty value (LOCATION:, URL:, X-FOO:) and a
// property named in lower case x-... Each becomes an X-LIC-ERROR in the
// tree, so a file holding one could never be written back. They are read
// as the property they are: an empty TEXT, URI or X value, the name as
// written, and written back so.
class IcalReader
{
public:
    // The tree of text with CR LF line ends; null when libical reads none.
    static icalcomponent *parse(const QByteArray &text);
};
