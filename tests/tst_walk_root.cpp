// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The walk to data.txt on a machine shared with other users: where another user could put a
// file, swap a folder or plant a link, data.txt chooses no program and a save writes nothing of
// theirs; what README lists as working keeps working. Real users through setpriv: root only.
#include "trust_support.h"

#include <QTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fuse.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace korrivel;
using namespace korrivel::testing;

namespace {

// store_helper's "trust PATH" as the victim, or as root.
Outcome trustAs(uid_t user, const QString &path)
{
    const QStringList trust{storeHelper(), "trust", path};
    // The tests already run as root, so root's run starts the helper directly and another user's
    // goes through asUser.
    return run(user == 0 ? trust : asUser(user, trust));
}

// A FUSE file system of one file, data.txt, mounted as if by user mounter (user_id=), that
// shows its folder and its file as owner's: what another user's FUSE server may show. Served
// by a thread of the test until it is unmounted.
class FuseStandIn
{
public:
    // Opens the FUSE device, mounts on it and then starts the server thread. On a failure of
    // either step it returns early with m_mounted false and no thread, so a caller must ask
    // mounted() before it uses the folder.
    FuseStandIn(const QString &mountPoint, uid_t mounter, uid_t owner, QByteArray contents)
        : m_mountPoint(encoded(mountPoint)), m_owner(owner), m_contents(std::move(contents))
    {
        m_fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (m_fd < 0)
            return;
        // arg() fills both places marked %2 at once: descriptor 7 and mounter 1000 give
        // "fd=7,rootmode=40000,user_id=1000,group_id=1000,allow_other". Without allow_other the
        // kernel keeps users other than the mounter out of the mount, and the victim could not
        // look into another user's.
        const QByteArray options = QStringLiteral("fd=%1,rootmode=40000,user_id=%2,group_id=%2,"
                                                  "allow_other")
                                       .arg(m_fd)
                                       .arg(mounter)
                                       .toLatin1();
        // The kernel queues its FUSE_INIT request here and does not wait for the answer, so the
        // thread that answers it can start after mount() has returned.
        if (::mount("korrivel-stand-in", m_mountPoint.constData(), "fuse.korrivel-stand-in",
                    MS_NOSUID | MS_NODEV, options.constData()) != 0)
            return;
        // Set before the thread starts and not changed afterwards; the destructor unmounts only
        // what was really mounted.
        m_mounted = true;
        m_server = std::thread([this] { serve(); });
    }
    // The order matters. Unmounting makes the blocked read in serve() fail, which ends the thread;
    // only then can it be joined, and only after the join may the descriptor be closed, or the
    // thread could read from a number that has been closed or given to another file.
    ~FuseStandIn()
    {
        // MNT_DETACH takes the mount out of the tree even while something still uses it, where a
        // plain unmount would fail with EBUSY and leave the join below waiting.
        if (m_mounted)
            ::umount2(m_mountPoint.constData(), MNT_DETACH);
        if (m_server.joinable())
            m_server.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The server thread holds a pointer to this object, and the destructor unmounts and closes, so
    // a copy would do both a second time.
    FuseStandIn(const FuseStandIn &) = delete;
    FuseStandIn &operator=(const FuseStandIn &) = delete;
    // False when /dev/fuse could not be opened or the mount was refused.
    bool mounted() const { return m_mounted; }

private:
    // The protocol gives the root folder node 1 (FUSE_ROOT_ID), so the one file takes the next
    // number.
    static constexpr std::uint64_t kFile = 2;

    // Answers for both FUSE_LOOKUP and FUSE_GETATTR, so that the two agree on a node. A node other
    // than the root is described as the file. The owner shown is m_owner, whoever the mounter is:
    // the two differ when one user serves files that look like another's.
    fuse_attr attributes(std::uint64_t node) const
    {
        fuse_attr attr = {};
        attr.ino = node;
        attr.uid = m_owner;
        attr.gid = m_owner;
        attr.blksize = 4096;
        if (node == FUSE_ROOT_ID) {
            // The type bits must agree with rootmode=40000 in the mount options, which is S_IFDIR
            // in octal; the kernel treats a node whose type changes as broken.
            attr.mode = S_IFDIR | 0755;
            attr.nlink = 2;
        } else {
            attr.mode = S_IFREG | 0644;
            attr.nlink = 1;
            // The kernel takes the end of the file from this size, so it has to be the length that
            // FUSE_READ serves.
            attr.size = std::uint64_t(m_contents.size());
        }
        return attr;
    }

    // Sends one answer as a header with the payload right behind it, in a single write, as the
    // device takes one whole message at a time. Callers pass a positive errno, or 0, and it is
    // negated for the protocol: ENOENT without a payload goes out as len 16, error -2. The unique
    // number copied from the request tells the kernel which waiting call to wake.
    void reply(const fuse_in_header &in, int error, const void *payload = nullptr,
               size_t size = 0) const
    {
        std::vector<char> out(sizeof(fuse_out_header) + size);
        fuse_out_header header = {};
        header.len = std::uint32_t(out.size());
        header.error = -error;
        header.unique = in.unique;
        std::memcpy(out.data(), &header, sizeof header);
        // Errors and bare acknowledgements pass a null payload, which memcpy must not be given
        // even for zero bytes.
        if (size)
            std::memcpy(out.data() + sizeof header, payload, size);
        (void)!::write(m_fd, out.data(), out.size());
    }

    // Body of the server thread: takes one request, answers it and goes back for the next until
    // the mount is gone. It needs no lock, since the members it reads are set before the thread
    // starts and stay unchanged until it is joined.
    void serve() const
    {
        // The two bits do not overlap, so this is 1048576 + 65536 = 1114112 bytes. The kernel
        // fails a read whose buffer is too small for the request instead of handing it over in
        // parts.
        std::vector<char> buffer(1 << 20 | 1 << 16);
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
            if (n < 0 && (errno == EINTR || errno == ENOENT))
                continue; // an interrupted request
            // The cast keeps the comparison signed. Against a plain sizeof, which is unsigned, a
            // failed read's -1 would turn into a huge number and pass as a full request.
            if (n < ssize_t(sizeof(fuse_in_header)))
                return; // unmounted (ENODEV)
            fuse_in_header in = {};
            // Copied out, not read through a cast pointer, because the byte buffer promises
            // neither the alignment nor the type of the struct. The other request structs below
            // are copied for the same reason.
            std::memcpy(&in, buffer.data(), sizeof in);
            // What follows the header depends on the opcode: a struct for most cases below, a name
            // ending in NUL for FUSE_LOOKUP.
            const char *argument = buffer.data() + sizeof in;
            switch (in.opcode) {
            // The first request on a new mount; the kernel holds the others back until it is
            // answered. The fields left at zero ask for no optional feature.
            case FUSE_INIT: {
                fuse_init_in init = {};
                std::memcpy(&init, argument, sizeof init);
                fuse_init_out out = {};
                out.major = FUSE_KERNEL_VERSION;
                // The lower of the two minor numbers is what both sides understand: if the kernel
                // offered 40 and this header knew 36, the answer would be 36.
                out.minor = std::min<std::uint32_t>(init.minor, FUSE_KERNEL_MINOR_VERSION);
                out.max_write = 4096;
                out.time_gran = 1;
                reply(in, 0, &out, sizeof out);
                break;
            }
            case FUSE_LOOKUP: {
                // The folder holds one name, so a lookup of any other, or one below the file, gets
                // ENOENT.
                if (in.nodeid != FUSE_ROOT_ID || std::strcmp(argument, "data.txt") != 0) {
                    reply(in, ENOENT);
                    break;
                }
                // The validity times stay zero, so the kernel asks again at the next use instead
                // of keeping the name and attributes.
                fuse_entry_out out = {};
                out.nodeid = kFile;
                out.attr = attributes(kFile);
                reply(in, 0, &out, sizeof out);
                break;
            }
            case FUSE_GETATTR: {
                fuse_attr_out out = {};
                out.attr = attributes(in.nodeid);
                reply(in, 0, &out, sizeof out);
                break;
            }
            case FUSE_OPEN: {
                // The file handle stays zero: with a single file, FUSE_READ needs nothing to tell
                // open files apart.
                const fuse_open_out out = {};
                reply(in, 0, &out, sizeof out);
                break;
            }
            case FUSE_READ: {
                fuse_read_in read = {};
                std::memcpy(&read, argument, sizeof read);
                // mid() cuts the range to what exists. For contents of 10 bytes, offset 0 with
                // size 4096 gives all 10, and offset 10 gives none, which the reader sees as the
                // end of the file.
                const QByteArray part =
                    m_contents.mid(qsizetype(read.offset), qsizetype(read.size));
                reply(in, 0, part.constData(), size_t(part.size()));
                break;
            }
            case FUSE_FORGET:
            case FUSE_BATCH_FORGET:
            case FUSE_INTERRUPT:
                break; // no reply is awaited
            case FUSE_FLUSH:
            case FUSE_RELEASE:
                reply(in, 0);
                break;
            case FUSE_GETXATTR:
                // ENODATA says that this one attribute is absent, while the ENOSYS of the default
                // case would say that the file system has no attributes at all.
                reply(in, ENODATA);
                break;
            default:
                // Unknown requests are answered too, because a caller whose request gets no reply
                // stays blocked.
                reply(in, ENOSYS);
                break;
            }
        }
    }

    QByteArray m_mountPoint;
    uid_t m_owner;
    QByteArray m_contents;
    int m_fd = -1;
    bool m_mounted = false;
    // Joinable only after a successful mount. Destroying a std::thread that is still joinable ends
    // the process, hence the join in the destructor.
    std::thread m_server;
};

} // namespace

// Each case lays out folders, owners and links as root, then runs store_helper in a child process,
// mostly as the victim, and judges it by its printed words. Functions ending in _data supply the
// rows for the slot of the same name: the scenario text picks the branch that builds the files,
// and the expected text is a fragment, as the messages also carry paths.
class WalkRootTest : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls this before each data row, not just once for each slot.
    void init() { resetSharedRecords(); } // each case starts as a new run
    void aFileWhereOthersMayPutItChoosesNothing_data();
    void aFileWhereOthersMayPutItChoosesNothing();
    void whatReadmeListsKeepsWorking_data();
    void whatReadmeListsKeepsWorking();
    void aFileOnTmpfsKeepsWorking();
    void aLinkInTheFolderPartOfATargetIsJudged_data();
    void aLinkInTheFolderPartOfATargetIsJudged();
    void theProgramsOwnFileInAProjectFolderChoosesTheEditor();
    void theSaveThatIsPromisedMakesTheFileTheUsers_data();
    void theSaveThatIsPromisedMakesTheFileTheUsers();
    void everyRefusalNamesAWayOutThatWorks_data();
    void everyRefusalNamesAWayOutThatWorks();
    void aFuseMountOfAnotherUsersChoosesNothing_data();
    // QTest runs slots in the order of declaration. This one moves the whole test process into a
    // new mount namespace for good, so the slots above run before that happens.
    void aFuseMountOfAnotherUsersChoosesNothing();
};

void WalkRootTest::aFileWhereOthersMayPutItChoosesNothing_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<uid_t>("user");
    QTest::addColumn<QString>("said");
    // A root-owned file whose bytes another user chose, renamed where data.txt is looked for.
    const QString renamedIn = QStringLiteral("ほかのユーザーが置いたファイルかもしれません");
    // The expected fragment says that the owner is another user (nobody). The rows using renamedIn
    // expect the message that another user may have put the file there.
    QTest::newRow("the user's link into another user's folder")
        << "link" << kVictim << "の持ち主がほかのユーザー（nobody）です";
    QTest::newRow("the user's own 2775 project folder") << "project" << kVictim << renamedIn;
    QTest::newRow("a sticky folder") << "sticky" << kVictim << renamedIn;
    // The cast is needed: a bare 0 is an int, and QTest stops on a value whose type differs from
    // the column's uid_t.
    QTest::newRow("a sticky folder, root running the program") << "sticky" << uid_t(0) << renamedIn;
    QTest::newRow("the user's folder, writable by another through its ACL")
        << "acl" << kVictim << "アクセス制御リスト（ACL）でユーザー nobody";
}

// The file's bytes and its owner, root, look the same in each scenario, so the refusal has to come
// from the place: the folder's owner, its mode or its ACL.
void WalkRootTest::aFileWhereOthersMayPutItChoosesNothing()
{
    QFETCH(QString, scenario);
    QFETCH(uid_t, user);
    QFETCH(QString, said);
    TempCwd cwd;
    const SharedMachine machine(cwd.path());
    QVERIFY(machine.ok);
    const QByteArray chosen = readBytes(machine.rootFile).value_or(QByteArray());
    QString path;
    if (scenario == "link") {
        const QString theirs = machine.other + "/x";
        QVERIFY(QDir().mkdir(theirs) && own(theirs, kOther, kOther));
        // Only the folder belongs to the other user. The file in it is written by root and stays
        // root's, so its own owner gives no hint.
        QVERIFY(writeBytes(theirs + "/data.txt", chosen));
        QVERIFY(QDir().mkdir(machine.home + "/cfg") &&
                own(machine.home + "/cfg", kVictim, kVictim));
        path = machine.home + "/cfg/data.txt";
        // The link is the victim's and lies in the victim's folder, so what is left to object to
        // is where it leads.
        QVERIFY(symlinkAs(theirs + "/data.txt", path, kVictim));
    } else {
        const QString folder = scenario == "project"  ? machine.project
                               : scenario == "sticky" ? machine.tmp
                                                      : machine.home;
        // The ACL goes on the folder, not on the file: whoever may write a folder can rename
        // another file into it.
        if (scenario == "acl")
            QVERIFY(grantWriteByAcl(machine.home, kOther));
        path = folder + "/data.txt";
        QVERIFY(writeBytes(path, chosen));
    }
    const Outcome outcome = trustAs(user, path);
    // The prefix shows that the helper reached a verdict; without that check, output of some other
    // kind could pass for a refusal.
    QVERIFY2(outcome.output.startsWith(QStringLiteral("trust: ")) && outcome.output.contains(said),
             qPrintable(outcome.output));
}

void WalkRootTest::whatReadmeListsKeepsWorking_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::newRow("the user's own file") << "own";
    QTest::newRow("a root-owned file made with sudo in the user's folder") << "sudo";
    QTest::newRow("the user's own file in their 2775 project folder") << "project";
    QTest::newRow("the user's own file in a sticky folder") << "sticky";
    QTest::newRow("a read-only ACL entry for another user") << "read-only acl";
    QTest::newRow("the user's own link to their own file") << "own link";
}

// The counterpart of aFileWhereOthersMayPutItChoosesNothing: the same project and sticky folders
// appear here, but with a file of the victim's own, and the verdict must be a plain ok.
void WalkRootTest::whatReadmeListsKeepsWorking()
{
    QFETCH(QString, scenario);
    TempCwd cwd;
    const SharedMachine machine(cwd.path());
    QVERIFY(machine.ok);
    QString path = machine.home + "/data.txt";
    if (scenario == "own") {
        QVERIFY(machine.victimsFile(path));
    } else if (scenario == "sudo") {
        // Written by the root test process and not handed over, so the file is root's inside the
        // victim's folder, as after an edit with sudo.
        QVERIFY(writeBytes(path, kRecord));
    } else if (scenario == "project" || scenario == "sticky") {
        path = (scenario == "project" ? machine.project : machine.tmp) + "/data.txt";
        QVERIFY(machine.victimsFile(path));
    } else if (scenario == "read-only acl") {
        QVERIFY(machine.victimsFile(path));
        // Octal 04 is read without write, so the entry does not let the other user change the
        // file.
        QVERIFY(grantByAcl(path, kOther, 04, 07));
    } else if (scenario == "own link") {
        QVERIFY(machine.victimsFile(machine.home + "/real.txt"));
        // The target is relative and is resolved from the link's own folder, which makes it
        // real.txt in the victim's home.
        QVERIFY(symlinkAs("real.txt", path, kVictim));
    }
    // The whole output is compared, so a warning printed beside the ok fails the case as well.
    QCOMPARE(trustAs(kVictim, path).output.trimmed(), QStringLiteral("trust: ok"));
}

void WalkRootTest::aFileOnTmpfsKeepsWorking()
{
    // Tries the namespace with a command that does nothing, so that a machine which forbids it
    // skips the case instead of failing it.
    if (run({"unshare", "-m", "--propagation", "private", "true"}).exitCode != 0)
        QSKIP("cannot make a mount namespace here");
    TempCwd cwd;
    // The command runs as the victim, who needs search permission on the test's folder to reach
    // the mount point inside it.
    QVERIFY(chmodTo(cwd.path(), 0755));
    const QString mountPoint = cwd.filePath("tmpfs");
    QVERIFY(QDir().mkdir(mountPoint));
    // A tmpfs of the victim's, mounted for this command alone, and their data.txt on it.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o mode=0755,uid=65533,gid=65533 none \"$0\" && printf '%s' \"$1\" > "
        "\"$0/data.txt\" && chown 65533:65533 \"$0/data.txt\" && shift && exec \"$@\"");
    // After sh -c the script's $0 is the mount point and $1 the record. The shift drops the
    // record, so "$@" is the command that runs the helper as the victim. The mount lives in the
    // namespace that unshare made and goes away with its last process. The 65533 in the script has
    // to be the victim's uid.
    const Outcome outcome =
        run(QStringList{"unshare", "-m", "--propagation", "private", "sh", "-c", script, mountPoint,
                        QString::fromLatin1(kRecord)} +
            asUser(kVictim, {storeHelper(), "trust", mountPoint + "/data.txt"}));
    QCOMPARE(outcome.output.trimmed(), QStringLiteral("trust: ok"));
}

void WalkRootTest::aLinkInTheFolderPartOfATargetIsJudged_data()
{
    QTest::addColumn<bool>("saving");
    QTest::newRow("reading: a member's link to their folder of root files") << false;
    QTest::newRow("saving: a member's link to another folder of the user's") << true;
}

// First has a path accepted, then swaps a folder in the middle of the link's target for another
// user's link and expects a refusal. The victim's link in home does not change in between; only
// what its target passes through does.
void WalkRootTest::aLinkInTheFolderPartOfATargetIsJudged()
{
    QFETCH(bool, saving);
    TempCwd cwd;
    const SharedMachine machine(cwd.path());
    QVERIFY(machine.ok);
    // A root-owned folder that a group of others may write (root:nogroup 2775), and the
    // victim's folder in it, which the victim's own data.txt links into.
    const QString shared = cwd.filePath("shared");
    // Without the sticky bit, 2775 lets a group member rename any entry in this folder, even one
    // that belongs to the victim.
    QVERIFY(QDir().mkdir(shared) && own(shared, 0, kOther) && chmodTo(shared, 02775));
    const QString mine = shared + "/mine";
    QVERIFY(QDir().mkdir(mine) && own(mine, kVictim, kVictim));
    QVERIFY(machine.victimsFile(mine + "/data.txt"));
    const QString path = machine.home + "/data.txt";
    QVERIFY(symlinkAs(mine + "/data.txt", path, kVictim));
    // The baseline: the same path is accepted before the swap, so the later refusal is due to the
    // link.
    QCOMPARE(trustAs(kVictim, path).output.trimmed(), QStringLiteral("trust: ok"));

    // A member puts a link of theirs in the victim's folder's place.
    const QString away = shared + "/moved";
    // Done here by root, but the folder's mode would allow it to a member of the group.
    QCOMPARE(::rename(encoded(mine).constData(), encoded(away).constData()), 0);
    const QString privateFolder = machine.home + "/private";
    // Mode 0700 keeps the other user out. A save that followed their link would write, with the
    // victim's own rights, where they could not.
    QVERIFY(QDir().mkdir(privateFolder) && own(privateFolder, kVictim, kVictim) &&
            chmodTo(privateFolder, 0700));
    QVERIFY(machine.victimsFile(privateFolder + "/data.txt", 0600));
    if (saving) {
        QVERIFY(symlinkAs(privateFolder, mine, kOther));
        // The victim may write the private file, so file permissions would not stop this save; the
        // check of the link must.
        const Outcome outcome =
            run(asUser(kVictim, {storeHelper(), "replace", path, "overwritten"}));
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY2(outcome.output.contains(mine) &&
                     outcome.output.contains(QStringLiteral("ほかのユーザー（nobody）")),
                 qPrintable(outcome.output));
        // The exit code and message alone would not show that the file was left as it was.
        QCOMPARE(readBytes(privateFolder + "/data.txt"), QByteArray(kRecord));
    } else {
        QVERIFY(writeBytes(machine.other + "/data.txt",
                           readBytes(machine.rootFile).value_or(QByteArray())));
        QVERIFY(symlinkAs(machine.other, mine, kOther));
        const Outcome outcome = trustAs(kVictim, path);
        // The message must name the planted link and say that it is not followed.
        QVERIFY2(outcome.output.contains(mine) &&
                     outcome.output.contains(QStringLiteral("たどりません")),
                 qPrintable(outcome.output));
    }
}

void WalkRootTest::theProgramsOwnFileInAProjectFolderChoosesTheEditor()
{
    TempCwd cwd;
    const SharedMachine machine(cwd.path());
    QVERIFY(machine.ok);
    // The first ＯＫ in the victim's group project folder, with a group's umask.
    const Outcome saved =
        run(asUser(kVictim, {"sh", "-c", "umask 002 && cd \"$0\" && exec \"$1\" load-save",
                             machine.project, storeHelper()}));
    // Checked before the file, so that a failed save shows the helper's own message instead of a
    // missing path.
    QVERIFY2(saved.output.contains(QStringLiteral("save: ok")), qPrintable(saved.output));
    const QString path = machine.project + "/data.txt";
    struct stat info = {};
    QCOMPARE(::stat(encoded(path).constData(), &info), 0);
    // The umask of 002 would leave a file created with 0666 as 0664, and a file that a shared
    // group may write is refused, as the 0664 row of everyRefusalNamesAWayOutThatWorks shows. The
    // mask 07777 drops the type bits, turning 0100644 into 0644.
    QCOMPARE(info.st_mode & 07777, mode_t(0644));
    // The next start trusts it.
    QCOMPARE(trustAs(kVictim, path).output.trimmed(), QStringLiteral("trust: ok"));
}

void WalkRootTest::theSaveThatIsPromisedMakesTheFileTheUsers_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<uid_t>("owner");
    QTest::newRow("a root file renamed into the user's 2775 project folder")
        << "project" << uid_t(0);
    QTest::newRow("another user's file in the user's folder") << "home" << kOther;
}

// Compares a promise with its outcome: load-save prints the start-up message and then saves, and
// afterwards both the owner on disk and a new trust run must bear the message out.
void WalkRootTest::theSaveThatIsPromisedMakesTheFileTheUsers()
{
    QFETCH(QString, folder);
    QFETCH(uid_t, owner);
    TempCwd cwd;
    const SharedMachine machine(cwd.path());
    QVERIFY(machine.ok);
    const QString at = folder == "project" ? machine.project : machine.home;
    const QString path = at + "/data.txt";
    // The folder is the victim's in both rows, so they can replace the entry even though the file
    // in it belongs to somebody else.
    QVERIFY(writeBytes(path, kRecord) && own(path, owner, owner));
    // Where start-up says that ＯＫ makes data.txt the user's, ＯＫ does, and then it may choose.
    const Outcome saved =
        run(asUser(kVictim, {"sh", "-c", "cd \"$0\" && exec \"$1\" load-save", at, storeHelper()}));
    QVERIFY2(saved.output.contains(QStringLiteral("ＯＫで保存すると")) &&
                 saved.output.contains(QStringLiteral("save: ok")),
             qPrintable(saved.output));
    struct stat info = {};
    QCOMPARE(::stat(encoded(path).constData(), &info), 0);
    // An ordinary user cannot take over a file with chown, so this owner shows that the save put a
    // new file in the old one's place.
    QCOMPARE(info.st_uid, kVictim);
    QCOMPARE(trustAs(kVictim, path).output.trimmed(), QStringLiteral("trust: ok"));
}

void WalkRootTest::everyRefusalNamesAWayOutThatWorks_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("wayOut");
    // The save keeps the mode and cannot move the file: only where it makes the file the
    // user's does the message offer ＯＫ and はい.
    QTest::newRow("others may write it") << "0666"
                                         << "`chmod o-w ";
    // The fragments stop before the path, which differs from run to run.
    QTest::newRow("a shared group may write it") << "0664"
                                                 << "`chmod g-w ";
    QTest::newRow("an ACL entry lets another write it") << "acl"
                                                        << "`setfacl -x u:nobody ";
    QTest::newRow("the user's file in another user's folder")
        << "their folder"
        << "data.txt は自分だけが書き込めるフォルダーに置いてください";
    QTest::newRow("another user's file in the user's folder")
        << "their file"
        << "ＯＫで保存すると、このユーザーのファイルに置き換わります";
}

void WalkRootTest::everyRefusalNamesAWayOutThatWorks()
{
    QFETCH(QString, scenario);
    QFETCH(QString, wayOut);
    TempCwd cwd;
    const SharedMachine machine(cwd.path());
    QVERIFY(machine.ok);
    QString path = machine.home + "/data.txt";
    if (scenario == "0666") {
        QVERIFY(machine.victimsFile(path, 0666));
    } else if (scenario == "0664") {
        // The mode is not enough for this case: the group must also be one that others share, so
        // the file is given the other user's group.
        QVERIFY(machine.victimsFile(path, 0664) && own(path, kVictim, kOther));
    } else if (scenario == "acl") {
        QVERIFY(machine.victimsFile(path) && grantWriteByAcl(path, kOther));
    } else if (scenario == "their folder") {
        path = machine.other + "/data.txt";
        // The file and its mode are fine here. The folder's owner can still rename or replace it,
        // so the way out is to move it.
        QVERIFY(machine.victimsFile(path));
    } else if (scenario == "their file") {
        QVERIFY(writeBytes(path, kRecord) && own(path, kOther, kOther));
    }
    const QString said = trustAs(kVictim, path).output;
    QVERIFY2(said.contains(wayOut), qPrintable(said));
    // Offering ＯＫ where saving would not help would send the user round in circles, so rows with
    // another way out also check that it is not mentioned.
    if (!wayOut.contains(QStringLiteral("ＯＫ")))
        QVERIFY2(!said.contains(QStringLiteral("ＯＫ")), qPrintable(said));
}

void WalkRootTest::aFuseMountOfAnotherUsersChoosesNothing_data()
{
    QTest::addColumn<uid_t>("mounter");
    QTest::addColumn<QString>("said");
    QTest::newRow("mounted by another user") << kOther << "FUSE のマウント";
    QTest::newRow("mounted by the user") << kVictim << "ok";
}

// The served file claims to be the victim's in both rows, so the mounter is the one thing that can
// change the verdict.
void WalkRootTest::aFuseMountOfAnotherUsersChoosesNothing()
{
    QFETCH(uid_t, mounter);
    QFETCH(QString, said);
    // Mounts made here stay in this process and its children.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
        QSKIP("cannot make a mount namespace here");
    TempCwd cwd;
    QVERIFY(chmodTo(cwd.path(), 0755));
    // Over the victim's own project folder, a server that shows every file as the victim's.
    const QString project = cwd.filePath("project");
    QVERIFY(QDir().mkdir(project) && own(project, kVictim, kOther) && chmodTo(project, 02775));
    // Declared after cwd and so destroyed before it: the folder is unmounted before the temporary
    // directory is removed.
    const FuseStandIn fuse(project, mounter, kVictim, kRecord);
    if (!fuse.mounted())
        QSKIP("no FUSE here (/dev/fuse or the fuse file system is missing)");
    const QString path = project + "/data.txt";
    // Shows that the server answers, so that a later refusal is about the mount and not about a
    // file that could not be read.
    QCOMPARE(readBytes(path), QByteArray(kRecord)); // served
    const Outcome outcome = trustAs(kVictim, path);
    if (said == "ok") {
        QCOMPARE(outcome.output.trimmed(), QStringLiteral("trust: ok"));
    } else {
        // The message has to name the mounted folder and the user who mounted it, besides saying
        // that it is a FUSE mount.
        QVERIFY2(outcome.output.contains(said) && outcome.output.contains(project) &&
                     outcome.output.contains(QStringLiteral("nobody")),
                 qPrintable(outcome.output));
    }
}

QTEST_GUILESS_MAIN(WalkRootTest)
#include "tst_walk_root.moc"
