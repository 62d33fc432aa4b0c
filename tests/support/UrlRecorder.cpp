/*
 * Stands in as the Workspace opener from construction until destruction, which clears it.
 */
#include "support/UrlRecorder.h"

#include "platform/Workspace.h"

UrlRecorder::UrlRecorder()
{
    Workspace::setOpener([this](const QUrl &url) {
        m_opened.append(url);
        return !m_refusing;
    });
}

UrlRecorder::~UrlRecorder() { Workspace::setOpener(nullptr); }
