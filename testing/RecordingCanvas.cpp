#include "testing/RecordingCanvas.h"

#include <cstdio>

#include "engine/Engine.h"
#include "engine/render/Figure.h"
#include "engine/render/FigureSet.h"
#include "engine/render/WorldView.h"

namespace ghost::testing {

size_t RecordingCanvas::count(const std::string& prefix) const {
    size_t n = 0;
    for (const std::string& c : m_calls)
        if (c.rfind(prefix, 0) == 0) ++n;
    return n;
}

void RecordingCanvas::note(const std::string& name, Vec2 at, Color color) {
    char line[96];
    std::snprintf(line, sizeof line, " at %.1f,%.1f #%02x%02x%02x%02x", at.x, at.y, color.r, color.g, color.b,
                  color.a);
    m_calls.push_back(name + line);
}

void RecordingCanvas::fillRect(const ScreenRect& r, Color color) {
    note("fillRect", {r.x, r.y}, color);
}
void RecordingCanvas::fillRoundedRect(const ScreenRect& r, float /*radius*/, Color color) {
    note("fillRoundedRect", {r.x, r.y}, color);
}
void RecordingCanvas::strokeRoundedRect(const ScreenRect& r, float /*radius*/, float /*width*/, Color color) {
    note("strokeRoundedRect", {r.x, r.y}, color);
}
void RecordingCanvas::fillGradientRect(const ScreenRect& r, Color top, Color /*bottom*/) {
    note("fillGradientRect", {r.x, r.y}, top);
}
void RecordingCanvas::fillCircle(Vec2 centre, float /*radius*/, Color color) {
    note("fillCircle", centre, color);
}
void RecordingCanvas::fillEllipse(Vec2 centre, float /*rx*/, float /*ry*/, Color color,
                                  float /*rotationRad*/) {
    note("fillEllipse", centre, color);
}
void RecordingCanvas::ring(Vec2 centre, float /*radius*/, float /*width*/, Color color) {
    note("ring", centre, color);
}
void RecordingCanvas::fillSector(Vec2 centre, float /*radius*/, float /*startRad*/, float /*endRad*/,
                                 Color centreColor, Color /*edgeColor*/) {
    note("fillSector", centre, centreColor);
}
void RecordingCanvas::fillConvex(const std::vector<Vec2>& corners, Color color) {
    note("fillConvex", corners.empty() ? Vec2{} : corners.front(), color);
}
void RecordingCanvas::fillFan(Vec2 centre, const std::vector<Vec2>& /*outline*/, Color centreColor,
                              Color /*edgeColor*/, bool /*closed*/) {
    note("fillFan", centre, centreColor);
}
void RecordingCanvas::line(Vec2 a, Vec2 /*b*/, float /*width*/, Color color) {
    note("line", a, color);
}
void RecordingCanvas::polyline(const std::vector<Vec2>& points, float /*width*/, Color color,
                               bool /*closed*/) {
    note("polyline", points.empty() ? Vec2{} : points.front(), color);
}
Picture RecordingCanvas::art(const std::string& name, int /*w*/, int /*h*/, const std::string& /*css*/,
                             bool /*mirrored*/, Color /*tint*/) {
    m_calls.push_back("art " + name);
    return {};
}
void RecordingCanvas::blit(Picture /*picture*/, const ScreenRect& dst, Color tint) {
    note("blit", {dst.x, dst.y}, tint);
}
void RecordingCanvas::blitLeaning(Picture /*picture*/, const ScreenRect& dst, Color tint,
                                  float /*leanDegrees*/) {
    note("blitLeaning", {dst.x, dst.y}, tint);
}
void RecordingCanvas::textCentered(const std::string& text, Vec2 centre, float /*pixelSize*/, Color color) {
    note("text " + text, centre, color);
}

std::vector<std::string> drawFigures(const Engine& engine, Canvas& canvas, Vec2 screenSize) {
    std::vector<std::string> undrawn;
    const WorldView view = WorldView::current(screenSize);
    const double time = engine.time().time;
    for (const WorldDrawable& d : collectWorldDrawables(engine)) {
        if (d.figure == nullptr) continue;
        if (FigureSet* set = engine.figures().find(d.figure->figureId))
            set->draw(canvas, FigureDraw::of(*d.figure, view, time));
        else
            undrawn.push_back(d.figure->figureId);
    }
    return undrawn;
}

} // namespace ghost::testing
