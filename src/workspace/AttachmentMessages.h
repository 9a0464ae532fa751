#pragma once

#include <QString>

struct AttachmentResult;

// The message a failed attachment store, removal or extraction shows.
QString AttachmentFailureText(const AttachmentResult& result);
