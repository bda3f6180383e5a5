#ifndef PLAYER_COVERLAYTIMELINE_H
#define PLAYER_COVERLAYTIMELINE_H

#include <vector>

// Draws one overlay at its local time (seconds since its start) with the frame delta and its duration.
typedef void (*OverlayCallback)(float localTime, float delta, float duration);

struct COverlayItem
{
    float start;
    float duration;
    OverlayCallback callback;
};

// Overlays scheduled on the main timer: each is called while it runs and dropped once it has ended.
class COverlayTimeline
{
public:
    COverlayTimeline();
    virtual ~COverlayTimeline();

    void Add(float start, float duration, OverlayCallback callback);
    // False when index is out of range.
    bool Remove(unsigned index);
    unsigned GetCount() const { return static_cast<unsigned>(m_Items.size()); }
    // No bounds test.
    COverlayItem* GetItem(unsigned index) const { return m_Items[index]; }
    // Drops the items with start + duration <= now, then calls those already started.
    void Update(float now, float delta);

private:
    COverlayTimeline(const COverlayTimeline&);
    COverlayTimeline& operator=(const COverlayTimeline&);

    std::vector<COverlayItem*> m_Items;
};

// The top byte of a white colour for an overlay alpha: 255 from 1 up, a x 255 rounded above 0, else 0.
unsigned OverlayAlphaByte(float alpha);
// The credits panel with its swaying lines, for six seconds after INFO.
void DrawCreditsOverlay(float localTime, float delta, float duration);
// The album cover over the information panel, for the first four seconds of play.
void DrawCoverOverlay(float localTime, float delta, float duration);
// The alpha each overlay uses at a local time.
float CreditsOverlayAlpha(float localTime);
float CoverOverlayAlpha(float localTime);

#endif
