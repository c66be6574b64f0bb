#pragma once
// The multiple channel (kind 12): one link of the network made of several open channels side by side
// between the same two nodes. Each member is a prismatic channel (kind 3), an irregular channel
// (kind 4) or a circular channel (kind 11). On the plan it is one element with one name, one pair of
// end nodes and one flow. The basic model shares that flow out between the members so that they all
// reach the same upstream water level; the lite and full unsteady models take each member as a link
// of its own.
//
// Members are never in the network container: they live only inside their multiple channel, which
// owns them, gives them its end nodes before they are validated, prepared or registered, and writes
// them inside its own record. Every member carries the link's member flag (m_SubChannel), so its
// record holds no per-reach results of the unsteady models.
//
// The class derives from the irregular channel for its label, its drawing and its record's place in
// the class hierarchy, but uses none of its cross-sections.

#include "conveyance/IrregularChannel.h"

#include <memory>
#include <string>
#include <vector>

class CMultiChannel : public CIrregularChannel {
    DECLARE_SERIAL(CMultiChannel)

public:
    // The default constructor (class factory, record reading, working copies, paste): no sections, no
    // members; advances g_MultiChannelNameCounter (and, through the irregular channel's part,
    // g_IrregularChannelNameCounter).
    CMultiChannel();
    // A multiple channel that a computation or a reader makes for itself: countName false advances
    // no counter.
    explicit CMultiChannel(bool countName);
    // The drawing constructor: the irregular channel drawn at the point (with its one empty section,
    // which is neither used nor stored), then named "MC%d" from g_MultiChannelNameCounter after it
    // advanced.
    CMultiChannel(CDC* dc, CPoint point);
    // Deletes the members with the channel.
    ~CMultiChannel() override;

    // ----- Overrides.

    // The link record, the member count, each member's kind code and record, and the peak velocity
    // when the project holds results.
    void Serialize(CArchive& ar) override;
    // A working copy that owns copies of the members.
    std::unique_ptr<cadshape> MakeWorkingCopy(int count) const override;
    // The link base's merge, then each copy member's flow array moves to the matching member here.
    void MergeWorkingCopyResults(int copyIndex) override;
    // Each member in order: its run preparation, the shared end nodes, its own registration. The
    // multiple channel itself adds no record.
    void AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters) override;
    // The multiple channel dialog ("CMultiChannelDlg") edits copies of the members; after OK with a
    // change one data-change step is recorded for the multiple channel and the members, the name and
    // the length (the mean of the member lengths) are taken over. True when the channel changed.
    bool EditData(CPluvixView* view) override;
    // Complete when both end nodes are attached, there is at least one member, and every member, with
    // the shared end nodes, is complete by its own rules. The length is not needed.
    void ValidateData() override;
    // Each member in order: the shared end nodes, then its own run preparation.
    void PrepareForRun(CStorm* storm) override;
    // The basic model's upstream level at a run step, with the link's flow of that step shared
    // between the members so that they all reach the same upstream level.
    float ComputeUpstreamLevel(int step, float timeStep) override;
    void FormatDataRow(std::string& row) override;
    // Incomplete: the name alone. Complete: the first member's row with the name and node columns,
    // then for each further member three empty columns and its row without them. The flag is not
    // used.
    void FormatDataRow(std::string& row, int withoutNames) override;
    // The highest bank level of the members; -999999 without members.
    float GetBankLevel() override;
    // The highest upstream (downstream) bank level of the members; -999999 without members.
    float GetUpstreamBankLevel() override;
    float GetDownstreamBankLevel() override;

    // ----- Own operations.

    // Copies the link part and replaces the members by copies of the source's, in order. The copies
    // keep the end nodes that the source members hold. Used by working copies, undo and paste.
    void CopyChannelData(const CMultiChannel* source);
    // Appends a copy of each of the source's members with its end nodes cleared (paste).
    void AppendMemberCopies(const CMultiChannel* source);
    // A copy of a member, made by the default constructor of its kind; null for a channel of another
    // kind. countName false advances no name counter.
    static std::unique_ptr<CIrregularChannel> CopyMember(const CIrregularChannel& member, bool countName = true);
    // Replaces the members by the given ones (each marked as a member).
    void SetMembers(std::vector<std::unique_ptr<CIrregularChannel>> members);

    int GetMemberCount() const { return static_cast<int>(m_Members.size()); }
    // The member at a position; null outside the list.
    CIrregularChannel* GetMember(int index) const;
    // Appends a member of kind 3, 4 or 11 (others are refused: false, the member is not taken) and
    // marks it as a member; the member count follows.
    bool AddMember(std::unique_ptr<CIrregularChannel> member);
    // Deletes the member at a position; false outside the list.
    bool DeleteMember(int index);
    void DeleteAllMembers();
    // Gives every member the multiple channel's end nodes.
    void GiveMembersEndNodes();

    // ----- Fields.
    int m_MemberCount = 0;   // kept equal to the number of members

private:
    void ApplyMultiChannelDefaults(bool countName);

    std::vector<std::unique_ptr<CIrregularChannel>> m_Members;   // owned, in order
};

// What the multiple channel dialog ("CMultiChannelDlg") shows and edits: copies of the members,
// changed in place by the dialog's buttons through the operations below.
class CMultiChannelDlgData : public CDialogData {
public:
    CPluvixView* m_View = nullptr;        // handed on to the members' own dialogs
    Node* m_UpstreamNode = nullptr;
    Node* m_DownstreamNode = nullptr;
    std::vector<std::unique_ptr<CIrregularChannel>> m_Members;
    std::string m_Name;
    int m_Changed = 0;

    int GetMemberCount() const { return static_cast<int>(m_Members.size()); }
    CIrregularChannel* GetMember(int index) const;
    // A new member of kind 3, 4 (with one empty cross-section) or 11 between the end nodes, edited in
    // its own dialog; appended when that dialog reports a change. Sets the changed flag whatever the
    // outcome. The new member's position, or -1 when it was not kept.
    int AddMember(int kind);
    // The member's own dialog; true (and the changed flag set) when it reports a change.
    bool EditMember(int index);
    // Deletes the member; sets the changed flag. False outside the list.
    bool DeleteMember(int index);
};
