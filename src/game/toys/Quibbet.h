// The shape board: two sides of five shaped dimples; five fresh presses flip the board.
#pragma once
#include <vector>

#include "quibbet/AudioSource.h"
#include "quibbet/FieldCodec.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"

class Quibbet : public qb::Component {
public:
    qb::ObjectRef cam1;
    qb::ObjectRef cam2;
    qb::Ref<qb::AudioSource> SquarePop;
    qb::Ref<qb::AudioSource> CirclePop;
    qb::Ref<qb::AudioSource> TrianglePop;
    qb::Ref<qb::AudioSource> StarPop;
    qb::Ref<qb::AudioSource> BigPop;
    qb::Ref<qb::AudioSource> whoosh;
    float rayLength = 0.0f;
    qb::ObjectRef gb;
    qb::LayerMask layermask;
    int count = 0;
    int count2 = 0;
    std::vector<qb::ObjectRef> a = std::vector<qb::ObjectRef>(5);
    std::vector<qb::ObjectRef> b = std::vector<qb::ObjectRef>(5);
    bool isshow = true;
    qb::ObjectRef UIparent;
    qb::ObjectRef hideuiButton;
    qb::ObjectRef showuibutton;
    qb::Ref<qb::Text> counterText;

    void Start() override;
    void Update() override;

    void ChangeCamPosition();
    void HideShowUI();
    void PlayWhoosh();
    void PlaySquare();
    void PlayCircle();
    void PlayTriangle();
    void PlayStar();
    void PlayBig();

private:
    qb::Routine SetDelay();
    void Reset();
    void ResetCamChange();
    /// The live side's dimples spring up; the colliders move to the other side or stay.
    void endCycle(bool switchSides);
    void pointerPass();
    void touchPass();
};
