#ifndef PLAYER_CSCROLLER_H
#define PLAYER_CSCROLLER_H

#include "CRefCounter.h"
#include "CString.h"

// The horizontal text scroller inside the skin's scroller rectangle, drawn with the skin font:
// a fixed number of character slots move left, and the slot that has left the rectangle is
// reused at the right end for the next character of the endlessly repeated text.
class CScroller : public Quendral::Kernal::CRefCounter
{
public:
    enum
    {
        MinSlots = 2,
        MaxSlots = 4096
    };

    struct CSlot
    {
        unsigned char character;
        float x;
    };

    CScroller();
    ~CScroller() override;

    // Allocates the slots (at least MinSlots, at most MaxSlots), sets the placeholder text
    // and lays the slots out.
    void SetCharCount(int count);
    void SetSpeed(float speed) { m_Speed = speed; }
    float GetSpeed() const { return m_Speed; }
    // The slots already laid out keep their characters until Reset.
    void SetText(const char* text);
    const Quendral::Kernal::CString& GetText() const { return m_Text; }
    void Reset();
    // The character at the next-character index (0 for an empty text), then advances it.
    unsigned char NextChar();
    void Render(float time, float delta);

    unsigned GetSlotCount() const { return m_SlotCount; }
    const CSlot& GetSlot(unsigned i) const { return m_Slots[i]; }

private:
    CScroller(const CScroller&);
    CScroller& operator=(const CScroller&);

    float m_Speed;
    unsigned m_SlotCount;
    CSlot* m_Slots;
    Quendral::Kernal::CString m_Text;
    int m_NextIndex;
};

#endif
