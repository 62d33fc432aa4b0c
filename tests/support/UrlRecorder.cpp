#include "support/UrlRecorder.h"

#include "platform/Workspace.h"

UrlRecorder::UrlRecorder()
{
    Workspace::setOpener([this](const QUrl &url) {
        m_opened.append(url);
        return true;
    });
}

UrlRecorder::~UrlRecorder() { Workspace::setOpener(nullptr); }
