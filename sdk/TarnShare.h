#pragma once

#include "engine/Component.h"
#include "sdk/TarnTypes.h"

namespace Tarn {

/// Sits on a share button: a click hands the stored subject and body to the platform's
/// sharing. Owned by its scene object; main thread only.
class TarnShare : public ghost::Component {
public:
    /// Registers onClick on the button of this object, when it has one.
    void start() override;

    void setShareInfo(OptString subject, OptString body);
    void onClick();

    OptString m_shareSubject;
    OptString m_shareBody;
};

} // namespace Tarn
