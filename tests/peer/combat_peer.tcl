# A test peer on an ORB of its own (Combat, pure Tcl): serves a logon service
# (UserLogonEx4 only) and a service administration object of the platform's
# IDL, prints the IOR of each on a line of its own (logon first) and serves
# until it is killed.
#
#   tclsh combat_peer.tcl TYPES.tcl
#
# It listens on a loopback port the system chooses. Its native code set for
# 8-bit text is ISO-8859-1: with its own UTF-8 this ORB mis-encodes 8-bit
# text whenever the peer's set is UTF-8 as well.
package require combat

# Listen on the loopback address only (the ORB itself binds every address).
itcl::body ::Combat::IIOP::TCPServer::listen {{myport 0}} {
    set sock [socket -server Combat::IIOP::TCPServer::accept -myaddr 127.0.0.1 $myport]
    set host $::Combat::CORBA::ORB::hostname
    set port [lindex [fconfigure $sock -sockname] 2]
}

corba::init -ORBHostName 127.0.0.1 -ORBNativeCodeSet iso8859-1 -ORBGIOPMaxSize 64M
source [lindex $argv 0]

# UserLogonEx4 answers what it received: the client information and its
# length in characters, then a text of its own; the challenge is the data
# reversed.
itcl::class LogonPeer {
    inherit PortableServer::ServantBase

    public method _Interface {} { return "IDL:PLX/PLXs/LogonEx4:3.0" }

    public method UserLogonEx4 {version clientInfo data method resultName challengeName} {
        upvar 1 $resultName result $challengeName challenge
        set result "$clientInfo|[string length $clientInfo]|Zo\u00eb \u00e0 la caf\u00e9"
        set challenge [string reverse $data]
        return 1
    }
}

# The service administration object keeps the parameters it is given.
# getName answers a wide text of its own with a surrogate pair;
# getParam "properties" answers a property sequence of its own, and
# getParam "raise <id>" raises the exception of that repository id.
itcl::class AdminPeer {
    inherit PortableServer::ServantBase

    private variable params
    private variable prefix

    constructor {idlPrefix} { set prefix $idlPrefix }

    public method _Interface {} { return "IDL:$prefix/PLX/PLXa/PLXServiceAdmin:3.0" }

    public method getName {} { return "Serveur \u00e9t\u00e9 \u4e2d \uD83D\uDE00!" }

    public method getAvailableParameters {} { return [lsort [array names params]] }

    public method setParam {name value} { set params($name) $value }

    public method getParam {name} {
        if {[lindex $name 0] eq "raise"} {
            corba::throw [list [lindex $name 1] [list errCode 7 \
                messages [list {mt_id {msgId 61207 num_strings 1}} \
                               [list mt_string "peer \u00e4\uD83D\uDE00"]] \
                details "from the peer \u00df" supplErrInfo {null {}}]]
        }
        if {$name eq "properties"} {
            set tc [list sequence [list struct "IDL:$prefix/PLX/property:1.0" \
                {name wstring value any flag long}]]
            return [list $tc [list \
                [list name "\u00e9t\u00e9 \uD83D\uDE00" value [list wstring "\u4e2d\uD83D\uDE00"] flag 7] \
                [list name count value {long -42} flag 0] \
                [list name text value [list string "caf\u00e9"] flag 134217728]]]
        }
        return $params($name)
    }
}

set poa [corba::resolve_initial_references RootPOA]
set logon [LogonPeer #auto]
set admin [AdminPeer #auto $prefix]
foreach servant [list $logon $admin] {
    set oid [$poa activate_object $servant]
    puts [corba::object_to_string [$poa id_to_reference $oid]]
}
flush stdout
[$poa the_POAManager] activate

vwait forever
